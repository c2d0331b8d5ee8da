/*
 * Starts the whole program through TestProgram with a given map of stored settings and checks what
 * start-up reads and what exit writes back. The areas covered are the defaults, the labelled
 * sheet, stored options reaching dialog controls and the serial component, and the window
 * position, where stored edges are in twips at 15 per pixel. Also checked are the fixed layout,
 * menus and key bindings, the five keys written on exit, the minimized flag and the about box.
 * Each test builds a fresh TestProgram and calls start() before reading any form; storedSettings()
 * shows what the program has written.
 */
#include "support/TestProgram.h"

#include "app/StartupExit.h"
#include "exchange/SheetEdits.h"
#include "forms/Form1.h"
#include "forms/OptionDialog.h"
#include "platform/core/SerialComm.h"
#include "sheet/SheetGrid.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

using Stored = QMap<QString, QString>;

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void emptyStoreGivesDefaults();
    void sheetIsLabelled();
    void storedOptionsReachTheirControls_data();
    void storedOptionsReachTheirControls();
    void storedPortReachesTheSerialComponent();
    void windowPosition_data();
    void windowPosition();
    void minimizedResetPutsTheFrameAtTopLeft();
    void minimizedResetAllowsForTheFrame_data();
    void minimizedResetAllowsForTheFrame();
    void layoutInPixels();
    void menuTree();
    void hiddenItemsShortcutsAreInert();
    void otherProgramsKeys_data();
    void otherProgramsKeys();
    void exitStoresFiveKeys_data();
    void exitStoresFiveKeys();
    void minimizedFlagFollowsWindow();
    void aboutBoxIsOneNonBlockingInstance();
};

void TestStartup::emptyStoreGivesDefaults()
{
    // With AsGiven the store stays empty, so the port shows its default of "1". In the other tests
    // the component ends up on the path of the pseudo-terminal.
    TestProgram t({}, TestProgram::StoredPort::AsGiven);
    t.start();
    Form1 &form = t.form1();
    QCOMPARE(form.windowTitle(), QStringLiteral("TALM-3"));
    QCOMPARE(form.pos(), QPoint(0, 0));
    QCOMPARE(form.Comm1->settings(), QStringLiteral("9600,n,8,1"));
    QCOMPARE(form.Comm1->commPort(), QStringLiteral("1"));
    QVERIFY(!form.Comm1->portOpen());
    QCOMPARE(t.form2().cmbBorate->currentText(), QStringLiteral("9600,n,8,1"));
    QCOMPARE(t.form2().cmbCom->currentText(), QStringLiteral("1"));
    QCOMPARE(t.form4().Text1->text(), QStringLiteral("400"));
    QVERIFY(t.form4().Option1->isChecked());
    QVERIFY(!t.form4().Option2->isChecked());
    QVERIFY(t.form3().Option1->isChecked());
    QVERIFY(!t.form3().Option2->isChecked());
    for (QWidget *dialog : {static_cast<QWidget *>(&t.form2()), static_cast<QWidget *>(&t.form3()),
                            static_cast<QWidget *>(&t.form4())})
        QVERIFY(!dialog->isVisible());
    QCOMPARE(form.test->text(), QStringLiteral("Communication Start"));
    QCOMPARE(form.Text1->text(), QString());
    QCOMPARE(form.Text3->text(), QStringLiteral("0"));
    QCOMPARE(form.Drow->text(), QStringLiteral("1"));
    QCOMPARE(form.Dcol->text(), QStringLiteral("1"));
    QCOMPARE(form.FrmMin->text(), QStringLiteral("0"));
    QCOMPARE(form.ProgressBar1->value(), 0);
    QCOMPARE(form.focusWidget(), form.test);
    // Reading the store at start-up writes nothing back to it.
    QVERIFY(t.storedSettings().isEmpty()); // start-up only reads
}

void TestStartup::sheetIsLabelled()
{
    TestProgram t;
    t.start();
    const sheet::SheetCells &cells = t.cells();
    // Both the cursor and the selection begin at row 1, column 1.
    QCOMPARE(cells.row(), 1);
    QCOMPARE(cells.col(), 1);
    QCOMPARE(cells.rowSel(), 1);
    QCOMPARE(cells.colSel(), 1);
    // Column 0 labels rows 1 to 400 as "H n", and row 0 labels columns 1 to 100 as "V n". The
    // corner, the guard row 401, the guard column 101 and every data cell start empty.
    QCOMPARE(cells.cell(1, 0), QStringLiteral("H 1"));
    QCOMPARE(cells.cell(400, 0), QStringLiteral("H 400"));
    QCOMPARE(cells.cell(0, 1), QStringLiteral("V 1"));
    QCOMPARE(cells.cell(0, 100), QStringLiteral("V 100"));
    for (const auto &[row, col] : {std::pair{0, 0}, {401, 0}, {0, 101}, {1, 1}, {400, 100}})
        QVERIFY(cells.cell(row, col).isEmpty());
    SheetGrid &grid = *t.form1().MSFlexGrid1;
    // Header sections are zero-based, so section 0 shows the label of column 1 and section 399 the
    // label of row 400.
    QCOMPARE(grid.model()->headerData(0, Qt::Horizontal), QVariant(QStringLiteral("V 1")));
    QCOMPARE(grid.model()->headerData(399, Qt::Vertical), QVariant(QStringLiteral("H 400")));
    QCOMPARE(grid.columnWidth(0), 40);   // 600 twips
    QCOMPARE(grid.columnWidth(100), 1);  // guard column
    QCOMPARE(grid.rowHeight(400), 1);    // guard row
}

void TestStartup::storedOptionsReachTheirControls_data()
{
    QTest::addColumn<Stored>("stored");
    QTest::addColumn<bool>("longitudinal");
    QTest::addColumn<bool>("lateral");
    QTest::addColumn<QString>("count");
    QTest::addColumn<bool>("period");
    QTest::addColumn<bool>("comma");
    // The Tate key sets Option1 of form4, Yoko sets Option2, Kaigyo gives the count, and dperiod
    // and dcomma choose the decimal mark in form3. When both Tate and Yoko are True, Yoko is
    // applied last and the lateral choice caps the default count of 400 at 100.
    QTest::newRow("both directions True: the later one wins, and lowers the count")
        << Stored{{"Tate", "True"}, {"Yoko", "True"}} << false << true << "100" << true << false;
    QTest::newRow("lateral lowers a stored count above 100")
        << Stored{{"Tate", "False"}, {"Yoko", "True"}, {"Kaigyo", "250"}} << false << true << "100" << true
        << false;
    QTest::newRow("both False leaves neither chosen")
        << Stored{{"Tate", "False"}, {"Yoko", "False"}, {"dperiod", "False"}, {"dcomma", "False"}} << false
        << false << "400" << false << false;
    QTest::newRow("comma") << Stored{{"dperiod", "False"}, {"dcomma", "True"}} << true << false << "400" << false
                           << true;
    // With the longitudinal choice the count is capped at 400, so 500 becomes 400.
    QTest::newRow("count above 400") << Stored{{"Kaigyo", "500"}} << true << false << "400" << true << false;
    // The count is kept as text, so 7.5 is shown unchanged.
    QTest::newRow("fractional count kept") << Stored{{"Kaigyo", "7.5"}} << true << false << "7.5" << true << false;
    // Each unusable text falls back to its default: 400, longitudinal and period.
    QTest::newRow("unusable texts count as missing")
        << Stored{{"Kaigyo", "many"}, {"Tate", "yes"}, {"dcomma", "1"}} << true << false << "400" << true << false;
}

void TestStartup::storedOptionsReachTheirControls()
{
    QFETCH(Stored, stored);
    TestProgram t(stored);
    t.start();
    QTEST(t.form4().Option1->isChecked(), "longitudinal");
    QTEST(t.form4().Option2->isChecked(), "lateral");
    QTEST(t.form4().Text1->text(), "count");
    QTEST(t.form3().Option1->isChecked(), "period");
    QTEST(t.form3().Option2->isChecked(), "comma");
}

// Checked on what the component holds: opening would reach whatever device
// a faulty start-up left the port on.
void TestStartup::storedPortReachesTheSerialComponent()
{
    TestProgram t({{"Bourate", "19200,n,8,2"}});
    t.start();
    SerialComm &comm = *t.form1().Comm1;
    QCOMPARE(comm.settings(), QStringLiteral("19200,n,8,2"));
    QCOMPARE(comm.commPort(), t.pty.slavePath());
    QCOMPARE(comm.devicePath(), t.pty.slavePath());
    // Setting the port at start-up does not open it.
    QVERIFY(!comm.portOpen());
    QCOMPARE(t.form2().cmbBorate->currentText(), QStringLiteral("19200,n,8,2"));
    QCOMPARE(t.form2().cmbCom->currentText(), t.pty.slavePath());
}

void TestStartup::windowPosition_data()
{
    QTest::addColumn<Stored>("stored");
    QTest::addColumn<QPoint>("position");
    // 1500 twips / 15 = 100 pixels down and 3000 / 15 = 200 across; QPoint takes x first, giving
    // (200, 100).
    QTest::newRow("stored edges in twips") << Stored{{"TOP", "1500"}, {"LEFT", "3000"}} << QPoint(200, 100);
    QTest::newRow("minimized at last exit")
        << Stored{{"TOP", "1500"}, {"LEFT", "3000"}, {"FormMin", "1"}} << QPoint(0, 0);
    // Only the exact text "1" means minimized, so each near miss keeps the stored position.
    for (const char *nearMiss : {"0", "", "1 ", " 1", "01", "11"})
        QTest::addRow("FormMin \"%s\" keeps the position", nearMiss)
            << Stored{{"TOP", "1500"}, {"LEFT", "3000"}, {"FormMin", nearMiss}} << QPoint(200, 100);
    // -90000 twips is -6000 pixels, off every screen, so the window falls back to 0,0.
    QTest::newRow("off every screen") << Stored{{"TOP", "-90000"}, {"LEFT", "3000"}} << QPoint(0, 0);
    // 15 x 2^32 twips would wrap to 0 pixels in an int, and 15 x (2^31 - 1) to the edge of a QRect.
    QTest::newRow("beyond int's range") << Stored{{"TOP", "64424509440"}, {"LEFT", "3000"}} << QPoint(0, 0);
    QTest::newRow("below int's range") << Stored{{"TOP", "1500"}, {"LEFT", "-64424509440"}} << QPoint(0, 0);
    QTest::newRow("at int's end") << Stored{{"TOP", "32212254705"}, {"LEFT", "3000"}} << QPoint(0, 0);
    // A TOP that is not a number is read as 0 while LEFT still applies, giving (200, 0).
    QTest::newRow("edge not a number") << Stored{{"TOP", "high"}, {"LEFT", "3000"}} << QPoint(200, 0);
}

void TestStartup::windowPosition()
{
    QFETCH(Stored, stored);
    QFETCH(QPoint, position);
    TestProgram t(stored);
    t.start();
    QCOMPARE(t.form1().pos(), position);
}

void TestStartup::minimizedResetPutsTheFrameAtTopLeft()
{
    TestProgram t({{"TOP", "1500"}, {"LEFT", "3000"}, {"FormMin", "1"}});
    t.start();
    // The frame geometry is known only after the window manager has exposed the window.
    QVERIFY(QTest::qWaitForWindowExposed(&t.form1()));
    QCOMPARE(t.form1().frameGeometry(), QRect(0, 0, 626, 480)); // 9390 x 7200 twips
}

// A window manager's frame is known only once it has framed the window; the
// client area then goes inside it, not at 0,0.
void TestStartup::minimizedResetAllowsForTheFrame_data()
{
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("client");
    QTest::newRow("no frame") << QMargins() << QRect(0, 0, 626, 480);
    // The client area is the 626 x 480 frame minus the margins: 626 - 1 - 1 = 624 and 480 - 20 - 5
    // = 455; for the uneven border, 626 - 4 - 2 = 620 and 480 - 30 - 8 = 442.
    QTest::newRow("border and title bar") << QMargins(1, 20, 1, 5) << QRect(1, 20, 624, 455);
    QTest::newRow("uneven border") << QMargins(4, 30, 2, 8) << QRect(4, 30, 620, 442);
}

void TestStartup::minimizedResetAllowsForTheFrame()
{
    QFETCH(QMargins, frame);
    TestProgram t({{"FormMin", "1"}});
    t.start();
    // The margins are passed in directly, as the window manager would report them once it has
    // framed the window.
    t.program().startupExit().placeResetFrame(frame);
    QTEST(t.form1().geometry(), "client");
}

void TestStartup::layoutInPixels()
{
    TestProgram t;
    t.start();
    Form1 &f = t.form1();
    // Each control has a fixed pixel rectangle relative to its parent.
    const QList<QPair<QWidget *, QRect>> places = {
        {f.test, {16, 8, 89, 33}},         {f.Text1, {416, 24, 121, 18}},   {f.Text2, {544, 24, 65, 18}},
        {f.Label1, {416, 8, 49, 16}},      {f.Label2, {544, 8, 41, 16}},    {f.MSFlexGrid1, {8, 48, 601, 369}},
        {f.Text3, {336, 24, 73, 18}},      {f.Label3, {336, 0, 73, 24}},    {f.Command1, {240, 8, 89, 33}},
        {f.ProgressBar1, {8, 424, 601, 17}}};
    for (const auto &[control, rect] : places)
        QCOMPARE(control->geometry(), rect);
    // The central widget is 618 x 449, and the window offers no maximize button.
    QCOMPARE(f.centralWidget()->size(), QSize(618, 449));
    QVERIFY(!(f.windowFlags() & Qt::WindowMaximizeButtonHint));
    // The progress bar runs from 0 to 405.
    QCOMPARE(f.ProgressBar1->maximum(), 405);

    f.resize(400, 300); // nothing moves with the window
    for (const auto &[control, rect] : places)
        QCOMPARE(control->geometry(), rect);

    // 133, the row of the reopen check box and the row of the instrument choice under it
    QCOMPARE(t.form2().size(), QSize(211, 197));
    // form3 keeps its plain size, with no extra rows.
    QCOMPARE(t.form3().size(), QSize(149, 94));
    // 159, and the row of the full-sheet choice under the directions
    QCOMPARE(t.form4().size(), QSize(215, 191));
    // form2 and form4 have no close button, while form3 keeps one.
    QVERIFY(!(t.form2().windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(t.form4().windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(t.form3().windowFlags() & Qt::WindowCloseButtonHint);
}

void TestStartup::menuTree()
{
    TestProgram t;
    t.start();
    Form1 &f = t.form1();
    QStringList bar;
    for (QAction *entry : f.menuBar()->actions())
        bar << entry->text();
    // Captions and order of the menu bar, mnemonics included.
    QCOMPARE(bar, (QStringList{"File(&F)", "Edit", "Configure", "Help", "View"}));

    // Each item gives its caption, shortcut text and visibility; New and Open are hidden.
    const QList<std::tuple<QAction *, QString, QString, bool>> items = {
        {f.mnuNwe, "新規ファイル(&N)", "Ctrl+N", false}, {f.mnuOpen, "ファイルを開く(&O)", "Ctrl+O", false},
        {f.mnuSave, "Save(&S)", "Ctrl+S", true},          {f.mnuEnd, "Exit", "", true},
        {f.mnuCut, "Cut(&T)", "Ctrl+T", true},            {f.mnuCopy, "Copy(&C)", "Ctrl+C", true},
        {f.mnuPaste, "Paste(&P)", "Ctrl+P", true},        {f.mnuCntrol, "Communication(&R)", "Ctrl+R", true},
        {f.mnuMove, "Line feed(&M)", "Ctrl+M", true},     {f.mnuDp, "Decimal point(&D)", "Ctrl+D", true},
        {f.mnuVersion, "About TALM", "", true},           {f.mnuTrend, "Trend", "Ctrl+G", true}};
    for (const auto &[action, caption, shortcut, shown] : items) {
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->shortcut().toString(), shortcut);
        QCOMPARE(action->isVisible(), shown);
    }
    QStringList fileMenu;
    for (QAction *item : f.mnuFile->actions())
        if (item->isVisible())
            fileMenu << (item->isSeparator() ? QStringLiteral("-") : item->text());
    // Only visible entries count, with separators written as "-".
    QCOMPARE(fileMenu, (QStringList{"Save(&S)", "-", "Exit"}));
}

void TestStartup::hiddenItemsShortcutsAreInert()
{
    TestProgram t;
    t.start();
    Form1 &f = t.form1();
    // Shortcuts fire only in the active window, so the test waits for activation before pressing
    // keys.
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QSignalSpy newFile(f.mnuNwe, &QAction::triggered);
    QSignalSpy openFile(f.mnuOpen, &QAction::triggered);
    QSignalSpy save(f.mnuSave, &QAction::triggered);
    QTest::keyClick(f.test, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(f.test, Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(f.test, Qt::Key_S, Qt::ControlModifier);
    // The shortcuts of the hidden New and Open do nothing, while the shortcut of the visible Save
    // fires once.
    QCOMPARE(newFile.count(), 0);
    QCOMPARE(openFile.count(), 0);
    QCOMPARE(save.count(), 1);
}

void TestStartup::otherProgramsKeys_data()
{
    QTest::addColumn<bool>("inDataField");
    QTest::addColumn<QKeyCombination>("keys");
    QTest::addColumn<QString>("command"); // empty: no menu command runs
    // Adds one row: whether the Data field has focus, the keys pressed, and the caption of the
    // command expected to run.
    const auto row = [](const char *name, bool inDataField, QKeyCombination keys, const char *command) {
        QTest::newRow(name) << inDataField << keys << QString::fromLatin1(command);
    };
    // Keys from other programs reach Cut, Copy and Paste while the sheet has focus; Ctrl+T is the
    // own shortcut of Cut.
    row("sheet Ctrl+X", false, Qt::CTRL | Qt::Key_X, "Cut(&T)");
    row("sheet Shift+Del", false, Qt::SHIFT | Qt::Key_Delete, "Cut(&T)");
    row("sheet Ctrl+Ins", false, Qt::CTRL | Qt::Key_Insert, "Copy(&C)");
    row("sheet Ctrl+V", false, Qt::CTRL | Qt::Key_V, "Paste(&P)");
    row("sheet Shift+Ins", false, Qt::SHIFT | Qt::Key_Insert, "Paste(&P)");
    row("sheet Ctrl+T", false, Qt::CTRL | Qt::Key_T, "Cut(&T)");
    // The Data field keeps its own editing keys; Copy of the sheet's range stays as Ctrl+C does.
    row("field Ctrl+Ins", true, Qt::CTRL | Qt::Key_Insert, "Copy(&C)");
    row("field Ctrl+X", true, Qt::CTRL | Qt::Key_X, "");
    row("field Shift+Del", true, Qt::SHIFT | Qt::Key_Delete, "");
    row("field Ctrl+V", true, Qt::CTRL | Qt::Key_V, "");
    row("field Shift+Ins", true, Qt::SHIFT | Qt::Key_Insert, "");
    // Ctrl+P is the own shortcut of Paste, so it still reaches the menu from the Data field.
    row("field Ctrl+P", true, Qt::CTRL | Qt::Key_P, "Paste(&P)");
    // Delete, Select All and Undo act on the sheet from the sheet, and on the text in the Data field.
    row("sheet Del", false, QKeyCombination(Qt::Key_Delete), "Delete");
    row("sheet Ctrl+A", false, Qt::CTRL | Qt::Key_A, "Select All");
    row("sheet Ctrl+Z", false, Qt::CTRL | Qt::Key_Z, "Undo");
    row("field Del", true, QKeyCombination(Qt::Key_Delete), "");
    row("field Ctrl+A", true, Qt::CTRL | Qt::Key_A, "");
    row("field Ctrl+Z", true, Qt::CTRL | Qt::Key_Z, "");
}

void TestStartup::otherProgramsKeys()
{
    QFETCH(bool, inDataField);
    QFETCH(QKeyCombination, keys);
    QFETCH(QString, command);
    TestProgram t;
    t.start();
    Form1 &f = t.form1();
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QStringList ran;
    SheetEdits &edits = t.program().sheetEdits();
    for (QAction *action : {f.mnuCut, f.mnuCopy, f.mnuPaste, edits.mnuDelete, edits.mnuSelectAll, edits.mnuUndo})
        connect(action, &QAction::triggered, &f, [&ran, action] { ran << action->text(); });
    // The sheet cell, the clipboard and the selected field text all hold text, so each command has
    // something to act on.
    t.cells().setText(QStringLiteral("cell"));
    t.ui.clipboard = QStringLiteral("board");
    // Focus decides whether the keys go to the sheet or to the Data field.
    QWidget *target = inDataField ? static_cast<QWidget *>(f.Text1) : f.MSFlexGrid1;
    target->setFocus();
    f.Text1->setText(QStringLiteral("field"));
    f.Text1->selectAll();
    QTest::keyClick(target, keys.key(), keys.keyboardModifiers());
    // Either exactly the expected command ran once, or none did.
    QCOMPARE(ran, command.isEmpty() ? QStringList() : QStringList{command});
    // The menus go on showing the first keys.
    QCOMPARE(f.mnuCut->shortcut().toString(), QStringLiteral("Ctrl+T"));
    QCOMPARE(f.mnuPaste->shortcut().toString(), QStringLiteral("Ctrl+P"));
}

void TestStartup::exitStoresFiveKeys_data()
{
    QTest::addColumn<bool>("byClosingTheWindow");
    // Both ways of leaving must store the same keys.
    QTest::newRow("Exit menu") << false;
    QTest::newRow("closing the window") << true;
}

void TestStartup::exitStoresFiveKeys()
{
    QFETCH(bool, byClosingTheWindow);
    // Four keys are stored at start, and the port is then changed through the dialog to "3".
    TestProgram t({{"TOP", "1500"}, {"LEFT", "3000"}, {"Bourate", "19200,n,8,2"}, {"Comport", "/dev/ttyUSB0"}});
    const QMap<QString, QString> before = t.storedSettings();
    t.start();
    t.form2().cmbCom->setCurrentText(QStringLiteral("3"));
    if (byClosingTheWindow)
        t.form1().close();
    else
        t.form1().mnuEnd->trigger();
    QCOMPARE(t.endCount, 1);
    // Exit writes five keys: TOP, LEFT and Bourate as read, Comport as chosen in the dialog, and
    // FormMin as "0".
    const QMap<QString, QString> expected = {{"TOP", "1500"},          {"LEFT", "3000"},
                                             {"Bourate", "19200,n,8,2"}, {"Comport", "3"},
                                             {"FormMin", "0"}};
    QCOMPARE(t.storedSettings(), expected);
    // The store held four keys before, so FormMin was added by exit.
    QCOMPARE(before.size(), 4);
}

void TestStartup::minimizedFlagFollowsWindow()
{
    TestProgram t;
    t.start();
    Form1 &f = t.form1();
    f.showMinimized();
    // FrmMin follows the window state; QTRY waits because state changes arrive through the event
    // loop.
    QTRY_COMPARE(f.FrmMin->text(), QStringLiteral("1"));
    f.showNormal();
    QTRY_COMPARE(f.FrmMin->text(), QStringLiteral("0"));
    f.showMinimized();
    QTRY_COMPARE(f.FrmMin->text(), QStringLiteral("1"));
    f.close();
    // Closing while minimized stores FormMin as "1".
    QCOMPARE(t.storedSettings().value(QStringLiteral("FormMin")), QStringLiteral("1"));
}

void TestStartup::aboutBoxIsOneNonBlockingInstance()
{
    TestProgram t;
    t.start();
    Form1 &f = t.form1();
    f.mnuVersion->trigger();
    f.mnuVersion->trigger();
    // Two triggers still leave a single Form5 child.
    const QList<Form5 *> boxes = f.findChildren<Form5 *>();
    QCOMPARE(boxes.size(), 1);
    Form5 *about = boxes.first();
    QVERIFY(about->isVisible());
    QCOMPARE(about->windowModality(), Qt::NonModal);
    QCOMPARE(about->windowTitle(), QStringLiteral("About TALM"));
    QCOMPARE(about->Label1->text(), QStringLiteral("TALM  Ver.3.0"));
    QVERIFY(!(about->windowFlags() & Qt::WindowCloseButtonHint));
    QTest::keyClick(about, Qt::Key_Escape); // only OK closes it
    QVERIFY(about->isVisible());
    QTest::mouseClick(about->Command1, Qt::LeftButton);
    QVERIFY(!about->isVisible());
    // Triggering again shows the same instance, with no second box created.
    f.mnuVersion->trigger();
    QVERIFY(about->isVisible());
    QCOMPARE(f.findChildren<Form5 *>().size(), 1);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
