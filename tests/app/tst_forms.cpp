#include "forms/Form1.h"
#include "forms/Forms.h"
#include "forms/OptionDialog.h"
#include "forms/ProgressBar.h"

#include <QTest>

// A feature sets a dialog up whether it is wired before or after the dialog's
// first use, and nothing sees the dialog before its setups ran.
class TestForms : public QObject {
    Q_OBJECT
private slots:
    void setupsRunOnceWhateverTheOrder();
    void setupOfAReceiverGoneIsDropped();
    void progressTextAsThePlainBars_data();
    void progressTextAsThePlainBars();

private:
    // Kept from row to row, so that each row finds the text the row before made.
    ProgressBar m_bar;
    QProgressBar m_plainBar;
};

void TestForms::setupsRunOnceWhateverTheOrder()
{
    Forms forms;
    QObject before, after;
    QStringList ran;
    forms.whenCreated(&before, [&](Form2 &dialog) {
        QVERIFY(!dialog.isVisible());
        ran << QStringLiteral("before");
    });
    QVERIFY(ran.isEmpty());
    Form2 &dialog = forms.form2();
    QCOMPARE(ran, QStringList{"before"});
    forms.whenCreated(&after, [&](Form2 &created) {
        QCOMPARE(&created, &dialog);
        ran << QStringLiteral("after");
    });
    QCOMPARE(ran, (QStringList{"before", "after"}));
    forms.form2();
    QCOMPARE(ran, (QStringList{"before", "after"}));
}

void TestForms::setupOfAReceiverGoneIsDropped()
{
    Forms forms;
    int ran = 0;
    {
        QObject receiver;
        forms.whenCreated(&receiver, [&](Form4 &) { ++ran; });
    }
    forms.form4();
    QCOMPARE(ran, 0);
}

void TestForms::progressTextAsThePlainBars_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    // Each row changes one thing of the row before, at the percentage that row ended on.
    const QLocale c(QLocale::C);
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    QTest::newRow("main window's range") << QStringLiteral("%p%") << c << 0 << 405;
    QTest::newRow("other format") << QStringLiteral("%p of 100") << c << 0 << 405;
    QTest::newRow("other digits") << QStringLiteral("%p of 100") << arabic << 0 << 405;
    QTest::newRow("maximum in the text") << QStringLiteral("%m: %p%") << c << 0 << 405;
    QTest::newRow("other maximum, same percentage") << QStringLiteral("%m: %p%") << c << 0 << 406;
    QTest::newRow("value in the text") << QStringLiteral("%v/%m") << c << 0 << 405;
    QTest::newRow("range off zero") << QStringLiteral("%p%") << c << -50 << 50;
    QTest::newRow("one step") << QStringLiteral("%p%") << c << 7 << 7;
    QTest::newRow("no range") << QStringLiteral("%p%") << c << 0 << 0;
}

// The bar's text is the plain bar's at every value, and after every change of what makes it.
void TestForms::progressTextAsThePlainBars()
{
    QFETCH(QString, format);
    QFETCH(QLocale, locale);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    for (QProgressBar *bar : {static_cast<QProgressBar *>(&m_bar), &m_plainBar}) {
        bar->setFormat(format);
        bar->setLocale(locale);
        bar->setRange(minimum, maximum);
    }
    QCOMPARE(m_bar.text(), m_plainBar.text());
    for (int value = minimum - 1; value <= maximum + 1; ++value) {
        m_bar.setValue(value);
        m_plainBar.setValue(value);
        QCOMPARE(m_bar.text(), m_plainBar.text());
    }
    const int middle = minimum + (maximum - minimum) / 2;
    m_bar.setValue(middle);
    m_plainBar.setValue(middle);
    QCOMPARE(m_bar.text(), m_plainBar.text());
}

QTEST_MAIN(TestForms)
#include "tst_forms.moc"
