#include "forms/Form1.h"
#include "forms/Forms.h"
#include "forms/OptionDialog.h"

#include <QTest>

// A feature sets a dialog up whether it is wired before or after the dialog's
// first use, and nothing sees the dialog before its setups ran.
class TestForms : public QObject {
    Q_OBJECT
private slots:
    void setupsRunOnceWhateverTheOrder();
    void setupOfAReceiverGoneIsDropped();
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

QTEST_MAIN(TestForms)
#include "tst_forms.moc"
