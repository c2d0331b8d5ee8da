/*
 * Drives the decimal point dialog (Form3) and the dialog with the Line Feed messages (Form4)
 * through TestProgram, whose ui lists the modal shows and message boxes and whose storedSettings
 * gives what was saved. Each test starts the program, opens a dialog from a Form1 menu action,
 * works its controls and then checks what was stored and whether the dialog is still showing.
 */
#include "support/TestProgram.h"

#include "forms/Form1.h"
#include "forms/OptionDialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using Stored = QMap<QString, QString>;

class TestLinkDialogs : public QObject {
    Q_OBJECT
private slots:
    void countRuleAtEveryKeystroke();
    void lineFeedOkStores_data();
    void lineFeedOkStores();
    void lineFeedOkRefusesACountThatIsNoNumber_data();
    void lineFeedOkRefusesACountThatIsNoNumber();
    void decimalPointOkStores();
    void decimalPointCloseBoxKeepsTheChoice();
    void decimalPointEscapeDoesNothing();
};

void TestLinkDialogs::countRuleAtEveryKeystroke()
{
    TestProgram t;
    t.start();
    t.form1().mnuMove->trigger();
    Form4 &dialog = t.form4();
    QCOMPARE(t.ui.modalShows, QList<QWidget *>{&dialog});
    dialog.Text1->clear();
    QStringList shown;
    // Typing 5, 0, 0 shows 5, then 50, then 400, so the count rule (400 going down) runs on every
    // keystroke.
    for (char key : {'5', '0', '0'}) {
        QTest::keyClick(dialog.Text1, key);
        shown << dialog.Text1->text();
    }
    QCOMPARE(shown, (QStringList{"5", "50", "400"}));
    // Switching to Option2 lowers the count to the lateral limit of 100, and switching back does
    // not raise it again.
    dialog.Option2->click();
    QCOMPARE(dialog.Text1->text(), QStringLiteral("100"));
    dialog.Option1->click();
    QCOMPARE(dialog.Text1->text(), QStringLiteral("100"));
}

void TestLinkDialogs::lineFeedOkStores_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<bool>("lateral");
    QTest::addColumn<Stored>("stored");
    // The count is stored as typed, fractions included, and Tate and Yoko mirror the chosen
    // option; SaveFullSheet is stored as False.
    QTest::newRow("longitudinal") << "3" << false << Stored{{"Kaigyo", "3"}, {"Tate", "True"}, {"Yoko", "False"}, {"SaveFullSheet", "False"}};
    QTest::newRow("lateral, fraction as typed")
        << "7.5" << true << Stored{{"Kaigyo", "7.5"}, {"Tate", "False"}, {"Yoko", "True"}, {"SaveFullSheet", "False"}};
}

void TestLinkDialogs::lineFeedOkStores()
{
    QFETCH(QString, count);
    QFETCH(bool, lateral);
    TestProgram t;
    t.start();
    t.form1().mnuMove->trigger();
    Form4 &dialog = t.form4();
    (lateral ? dialog.Option2 : dialog.Option1)->click();
    dialog.Text1->setText(count);
    dialog.Command1->click();
    // QTEST compares the settings against the row's "stored" column.
    QTEST(t.storedSettings(), "stored");
    QVERIFY(!dialog.isVisible());
    QVERIFY(t.ui.messages.isEmpty());
}

void TestLinkDialogs::lineFeedOkRefusesACountThatIsNoNumber_data()
{
    QTest::addColumn<QString>("count");
    // Counts that are no number at all.
    QTest::newRow("empty") << "";
    QTest::newRow("letters") << "abc";
    QTest::newRow("lone minus") << "-";
}

void TestLinkDialogs::lineFeedOkRefusesACountThatIsNoNumber()
{
    QFETCH(QString, count);
    TestProgram t;
    t.start();
    t.form1().mnuMove->trigger();
    Form4 &dialog = t.form4();
    dialog.Text1->setText(count);
    dialog.Command1->click();
    // OK with such a count shows one warning titled Line Feed, keeps the dialog open and stores
    // nothing.
    QCOMPARE(t.ui.messages.size(), 1);
    QCOMPARE(t.ui.messages.first().title, QStringLiteral("Line Feed"));
    QCOMPARE(t.ui.messages.first().icon, MessageIcon::Warning);
    QVERIFY(dialog.isVisible());
    QVERIFY(t.storedSettings().isEmpty());
}

void TestLinkDialogs::decimalPointOkStores()
{
    TestProgram t;
    t.start();
    t.form1().mnuDp->trigger();
    Form3 &dialog = t.form3();
    QCOMPARE(t.ui.modalShows, QList<QWidget *>{&dialog});
    dialog.Option2->click();
    dialog.Command1->click();
    // Choosing Option2 stores dcomma True and dperiod False.
    QCOMPARE(t.storedSettings(), (Stored{{"dperiod", "False"}, {"dcomma", "True"}}));
    QVERIFY(!dialog.isVisible());
}

void TestLinkDialogs::decimalPointCloseBoxKeepsTheChoice()
{
    TestProgram t;
    t.start();
    t.form1().mnuDp->trigger();
    Form3 &dialog = t.form3();
    dialog.Option2->click();
    // The close box hides the dialog without storing anything.
    QVERIFY(dialog.close());
    QVERIFY(!dialog.isVisible());
    QVERIFY(t.storedSettings().isEmpty());
    t.form1().mnuDp->trigger();
    // Reopening shows the same dialog object, with the unsaved choice still selected.
    QCOMPARE(&t.form3(), &dialog);
    QVERIFY(dialog.Option2->isChecked());
    QVERIFY(!dialog.Option1->isChecked());
}

// The dialog has no cancel: Escape neither closes it nor undoes the choice.
void TestLinkDialogs::decimalPointEscapeDoesNothing()
{
    TestProgram t;
    t.start();
    t.form1().mnuDp->trigger();
    Form3 &dialog = t.form3();
    // Waiting for the window to be exposed makes sure the key press reaches a dialog that is
    // actually showing.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.Option2->click();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.Option2->isChecked());
    QVERIFY(t.storedSettings().isEmpty());
}

QTEST_MAIN(TestLinkDialogs)
#include "tst_linkdialogs.moc"
