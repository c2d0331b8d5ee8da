/*
 * Drives the started program's main form with simulated mouse and keyboard input, then checks the
 * sheet's cells and cursor, the form's fields and the grid's Click and SelChange signals. init
 * gives each test a fresh TestProgram and cleanup drops it, so no test sees another's cells or
 * form. Sheet rows and columns count from 1 while the grid's model counts from 0, so helpers and
 * checks shift by one. Where scrolling is held back to a later frame, tests wait for FrameClock to
 * have nothing pending before they look at the view.
 */
#include "support/TestProgram.h"

#include "forms/Form1.h"
#include "platform/FrameClock.h"
#include "sheet/SheetGrid.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

class TestCellEditing : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void typingWritesEveryKeystroke();
    void clickSetsAnchorArrowKeysDoNot();
    void extendingKeepsTheCurrentCell();
    void dragSelectsFromTheCellPressed();
    void doubleClickMovesFocusToDataField();
    void selChangeOnlyOnAChange_data();
    void selChangeOnlyOnAChange();
    void programMovesRaiseNothing();
    void typingOnTheSheetDoesNotMoveIt();
    void popupOnRightButtonOnly_data();
    void popupOnRightButtonOnly();
    void clearNumbers();
    void longCellSurvivesTheDataField_data();
    void longCellSurvivesTheDataField();
    void dataFieldWritesIntoGuardCell();
    void viewHoldsStillWhileHeld();
    void labelClickKeepsCurrentCellInView_data();
    void labelClickKeepsCurrentCellInView();
    void dragPastTheEdgeScrolls();
    void paletteChangeReachesCells();

private:
    QPoint cellCentre(int row, int col) const;
    // Made anew in init and reset in cleanup; grid points into its form and is valid only between
    // the two.
    std::unique_ptr<TestProgram> t;
    SheetGrid *grid = nullptr;
};

void TestCellEditing::init()
{
    t = std::make_unique<TestProgram>();
    t->start();
    grid = t->form1().MSFlexGrid1;
}

void TestCellEditing::cleanup()
{
    // Hidden before the program goes, since the right-button rows of popupOnRightButtonOnly leave
    // the Edit menu open.
    t->form1().mnuEdit->hide();
    t.reset();
}

QPoint TestCellEditing::cellCentre(int row, int col) const
{
    // Sheet cell (3, 2) is model index (2, 1).
    const QModelIndex index = grid->model()->index(row - 1, col - 1);
    // Scrolled first so that the rectangle lies inside the viewport and a click at its centre
    // lands on the cell.
    grid->scrollTo(index);
    return grid->visualRect(index).center();
}

void TestCellEditing::typingWritesEveryKeystroke()
{
    // The click makes (3, 2) current, so the data field Text1 now writes into that cell.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(3, 2));
    QLineEdit *data = t->form1().Text1;
    QStringList seen;
    for (char key : {'1', '.', '5'}) {
        QTest::keyClick(data, key);
        // Read after each key, to show the cell follows every keystroke and not only the finished
        // text.
        seen << t->cells().cell(3, 2);
    }
    QCOMPARE(seen, (QStringList{"1", "1.", "1.5"}));
    data->selectAll();
    // Emptying the field empties the cell as well.
    QTest::keyClick(data, Qt::Key_Backspace);
    QCOMPARE(t->cells().cell(3, 2), QString());
}

void TestCellEditing::clickSetsAnchorArrowKeysDoNot()
{
    Form1 &f = t->form1();
    sheet::SheetCells &cells = t->cells();
    // The cell is written through the cursor, which is then moved away so that only the click and
    // the key below move it.
    cells.setRow(26);
    cells.setCol(3);
    cells.setText(QStringLiteral("+2.500"));
    cells.setRow(1);
    cells.setCol(1);

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(25, 3));
    QCOMPARE(f.Drow->text(), QStringLiteral("25"));
    QCOMPARE(f.Dcol->text(), QStringLiteral("3"));

    f.Text2->setText(QStringLiteral("mV    "));
    // Down makes (26, 3) current and loads its text into Text1 while Text2 is cleared, but Drow
    // keeps the 25 that the click set.
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(cells.row(), 26);
    QCOMPARE(cells.col(), 3);
    QCOMPARE(f.Text1->text(), QStringLiteral("+2.500"));
    QCOMPARE(f.Text2->text(), QString());
    QCOMPARE(f.Drow->text(), QStringLiteral("25"));
    QCOMPARE(cells.cell(26, 3), QStringLiteral("+2.500"));
}

void TestCellEditing::extendingKeepsTheCurrentCell()
{
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(5, 5));
    // Shift+arrows move only the far corner: from (5, 5), Down, Down, Left give rowSel 7 and
    // colSel 4 while the current cell stays (5, 5).
    QTest::keyClick(grid, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(grid, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(grid, Qt::Key_Left, Qt::ShiftModifier);
    const sheet::SheetCells &cells = t->cells();
    QCOMPARE(cells.row(), 5);
    QCOMPARE(cells.col(), 5);
    QCOMPARE(cells.rowSel(), 7);
    QCOMPARE(cells.colSel(), 4);
    // The keyboard cannot leave the data area.
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    // Ctrl+Home gives (1, 1); Up there must not reach header row 0.
    QTest::keyClick(grid, Qt::Key_Up);
    QCOMPARE(cells.row(), 1);
    QCOMPARE(cells.col(), 1);
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    // Ctrl+End gives (400, 100); Right and Down there must not reach guard column 101 or guard row
    // 401.
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(cells.row(), 400);
    QCOMPARE(cells.col(), 100);
}

void TestCellEditing::dragSelectsFromTheCellPressed()
{
    QSignalSpy clicks(grid, &SheetGrid::Click);
    QSignalSpy changes(grid, &SheetGrid::SelChange);
    t->form1().Text2->setText(QStringLiteral("mV"));
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, cellCentre(4, 3));
    // Built by hand so that the move carries the held left button in its button state, as a real
    // drag does.
    QMouseEvent move(QEvent::MouseMove, cellCentre(2, 2), grid->viewport()->mapToGlobal(cellCentre(2, 2)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &move);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, cellCentre(2, 2));
    const sheet::SheetCells &cells = t->cells();
    QCOMPARE(cells.row(), 4);
    QCOMPARE(cells.col(), 3);
    QCOMPARE(cells.rowSel(), 2);
    QCOMPARE(cells.colSel(), 2);
    // The press and the drag raise one Click and two SelChange between them; the cell pressed, (4,
    // 3), stays current and (2, 2) becomes the far corner.
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(changes.count(), 2);
    QCOMPARE(t->form1().Text2->text(), QString());
    QCOMPARE(t->form1().Drow->text(), QStringLiteral("4"));
}

void TestCellEditing::doubleClickMovesFocusToDataField()
{
    Form1 &f = t->form1();
    QSignalSpy clicks(grid, &SheetGrid::Click);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(10, 4));
    // The double-click on the cell the click already made current raises no second Click; it only
    // moves the focus to Text1.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(10, 4));
    QCOMPARE(t->cells().row(), 10);
    QCOMPARE(t->cells().col(), 4);
    QCOMPARE(f.Drow->text(), QStringLiteral("10"));
    QCOMPARE(f.focusWidget(), f.Text1);
    QCOMPARE(clicks.count(), 1);
}

// A reading's value and unit stay in sight until the operator really moves.
void TestCellEditing::selChangeOnlyOnAChange_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("changes");
    // Each of these leaves the selection as it stands: (1, 1) is current after init, so Up, Left,
    // Home, Ctrl+Home and Page Up have nowhere to go, and a click picks the same cell again.
    for (const char *still : {"click the current cell", "double-click the current cell", "Up on row 1",
                              "Left on column 1", "Home on column 1", "Ctrl+Home on row 1, column 1",
                              "Page Up on row 1", "column label again"})
        QTest::newRow(still) << still << 0;
    QTest::newRow("Down moves") << "Down" << 1;
    QTest::newRow("another cell") << "click another cell" << 1;
}

void TestCellEditing::selChangeOnlyOnAChange()
{
    QFETCH(QString, action);
    Form1 &f = t->form1();
    // The column is selected once before the spy exists, so only the second click on the same
    // label is counted.
    if (action == "column label again")
        QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(3, 3));
    f.Text1->setText(QStringLiteral("+1.250"));
    f.Text2->setText(QStringLiteral("mV"));
    QSignalSpy raised(grid, &SheetGrid::SelChange);
    if (action.startsWith("click the"))
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(1, 1));
    else if (action.startsWith("double-click"))
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(1, 1));
    else if (action == "click another cell")
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(2, 1));
    else if (action == "column label again")
        QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(3, 3));
    else {
        // The key is named by the action's first word: "Ctrl+Home on row 1, column 1" gives
        // "Ctrl+Home", and "Page" is turned into "PgUp" so that QKeySequence can read it.
        const QKeySequence keys(action.section(' ', 0, 0) == "Page" ? QStringLiteral("PgUp")
                                                                    : action.section(' ', 0, 0));
        QTest::keyClick(grid, keys[0].key(), keys[0].keyboardModifiers());
    }
    QFETCH(int, changes);
    QCOMPARE(raised.count(), changes);
    // A real move clears the unit in Text2; staying put leaves both fields as they were set.
    QCOMPARE(f.Text2->text(), changes ? QString() : QStringLiteral("mV"));
    if (!changes)
        QCOMPARE(f.Text1->text(), QStringLiteral("+1.250"));
}

void TestCellEditing::programMovesRaiseNothing()
{
    QSignalSpy changes(grid, &SheetGrid::SelChange);
    t->form1().Text1->setText(QStringLiteral("kept"));
    sheet::SheetCells &cells = t->cells();
    cells.setRow(5);
    cells.setCol(7);
    cells.setText(QStringLiteral("written"));
    // Moves and writes through SheetCells come from the program, not the operator, so no SelChange
    // is raised and Text1 keeps its text.
    QCOMPARE(changes.count(), 0);
    QCOMPARE(t->form1().Text1->text(), QStringLiteral("kept"));
}

void TestCellEditing::typingOnTheSheetDoesNotMoveIt()
{
    grid->setFocus();
    QSignalSpy changes(grid, &SheetGrid::SelChange);
    // Printable keys typed on the grid itself neither move the cursor from (1, 1) nor write into
    // that cell.
    QTest::keyClicks(grid, QStringLiteral("H 4"));
    QCOMPARE(changes.count(), 0);
    QCOMPARE(t->cells().row(), 1);
    QCOMPARE(t->cells().col(), 1);
    QCOMPARE(t->cells().cell(1, 1), QString());
}

void TestCellEditing::popupOnRightButtonOnly_data()
{
    QTest::addColumn<QString>("over");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("popup");
    for (const char *over : {"sheet", "row label", "column label", "corner", "background", "data field", "label"}) {
        // Seven places times three buttons make 21 rows; only a right click on the sheet, its
        // labels, its corner or the background expects the menu, never one on Text1 or Label3.
        const bool ownsPopup = QByteArray(over) != "data field" && QByteArray(over) != "label";
        QTest::addRow("%s, right", over) << over << Qt::RightButton << ownsPopup;
        QTest::addRow("%s, left", over) << over << Qt::LeftButton << false;
        QTest::addRow("%s, middle", over) << over << Qt::MiddleButton << false;
    }
}

void TestCellEditing::popupOnRightButtonOnly()
{
    QFETCH(QString, over);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, popup);
    Form1 &f = t->form1();
    const sheet::CellRect before = t->cells().selection();
    // The corner is the first QAbstractButton found under the grid.
    const QMap<QString, QWidget *> targets = {{"sheet", grid->viewport()},
                                              {"row label", grid->verticalHeader()->viewport()},
                                              {"column label", grid->horizontalHeader()->viewport()},
                                              {"corner", grid->findChild<QAbstractButton *>()},
                                              {"background", f.centralWidget()},
                                              {"data field", f.Text1},
                                              {"label", f.Label3}};
    QWidget *target = targets.value(over);
    QVERIFY(target);
    // The sheet is clicked at cell (3, 3), the background at (150, 20), and every other target
    // near its top-left corner.
    const QPoint at = over == "sheet" ? cellCentre(3, 3) : over == "background" ? QPoint(150, 20) : QPoint(3, 3);
    // Counts the menu opening, which the visibility check below cannot tell apart from a menu left
    // open.
    QSignalSpy shown(f.mnuEdit, &QMenu::aboutToShow);
    QTest::mouseClick(target, button, {}, at);
    QCOMPARE(shown.count(), popup ? 1 : 0);
    QCOMPARE(f.mnuEdit->isVisible(), popup);
    if (button == Qt::RightButton)
        QCOMPARE(t->cells().selection(), before); // acts on the selection as it stands
}

void TestCellEditing::clearNumbers()
{
    Form1 &f = t->form1();
    f.Text3->setText(QStringLiteral("17"));
    // Command1 resets Text3 to 0, whatever number it held.
    QTest::mouseClick(f.Command1, Qt::LeftButton);
    QCOMPARE(f.Text3->text(), QStringLiteral("0"));
}

void TestCellEditing::longCellSurvivesTheDataField_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("cut");
    // A text of exactly DataFieldShown characters is the longest one that is shown whole and stays
    // editable.
    QTest::newRow("as long as the field shows") << int(Form1::DataFieldShown) << false;
    QTest::newRow("longer: shown cut, read-only") << 100000 << true;
}

// A text too long to edit on a line shows its beginning; the cell keeps it whole.
void TestCellEditing::longCellSurvivesTheDataField()
{
    QFETCH(int, length);
    QFETCH(bool, cut);
    const QString longText(length, QLatin1Char('7'));
    sheet::SheetCells &cells = t->cells();
    cells.setRow(2);
    cells.setCol(2);
    cells.setText(longText);
    // Row 1 is made current first, so the click on (2, 2) is a real move that loads the field.
    cells.setRow(1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(2, 2));
    QLineEdit *field = t->form1().Text1;
    QCOMPARE(field->isReadOnly(), cut);
    QCOMPARE(field->text().startsWith(longText.left(Form1::DataFieldShown)), true);
    // Cut, the field holds one character more than DataFieldShown; whole, it holds all of the
    // text.
    QCOMPARE(field->text().size(), cut ? Form1::DataFieldShown + 1 : length);
    QCOMPARE(cells.cell(2, 2), longText);
    // A short cell makes the field editable again.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(3, 2));
    QVERIFY(!field->isReadOnly());
    // Typing into the field, now editable, writes only into (3, 2); (2, 2) keeps its whole text.
    QTest::keyClick(field, Qt::Key_5);
    QCOMPARE(cells.cell(3, 2), QStringLiteral("5"));
    QCOMPARE(cells.cell(2, 2), longText);
}

void TestCellEditing::dataFieldWritesIntoGuardCell()
{
    sheet::SheetCells &cells = t->cells();
    // The cursor can be set on guard row 401 and guard column 101, outside the data area, and
    // Text1 still writes through to that cell.
    cells.setRow(sheet::GuardRow);
    cells.setCol(sheet::GuardCol);
    t->form1().Text1->setText(QStringLiteral("x"));
    QCOMPARE(cells.cell(sheet::GuardRow, sheet::GuardCol), QStringLiteral("x"));
}

void TestCellEditing::viewHoldsStillWhileHeld()
{
    const QPoint aimed = cellCentre(3, 2);
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, aimed);
    // Readings move the cursor far down while the button is held.
    t->cells().select(300, 2, 300, 2);
    QTest::qWait(20);
    QCOMPARE(grid->verticalScrollBar()->value(), 0);
    QCOMPARE(grid->rowAt(aimed.y()), 2);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, aimed);
    // Released, the view follows again.
    t->cells().select(301, 2, 301, 2);
    // The scroll can land at a later frame, so the check waits for it.
    QTRY_VERIFY(grid->verticalScrollBar()->value() > 250);

    // A box that takes the focus while the button is held ends the hold.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, cellCentre(290, 2));
    t->cells().select(5, 2, 5, 2);
    QTest::qWait(20);
    QVERIFY(grid->verticalScrollBar()->value() > 250);
    t->form1().Text3->setFocus();
    // Once the hold ends, the view goes to the cell selected during it, sheet row 5, at scroll
    // value 4.
    QTRY_COMPARE(grid->verticalScrollBar()->value(), 4);
}

void TestCellEditing::labelClickKeepsCurrentCellInView_data()
{
    QTest::addColumn<Qt::Orientation>("label");
    QTest::newRow("column label") << Qt::Horizontal;
    QTest::newRow("row label") << Qt::Vertical;
}

void TestCellEditing::labelClickKeepsCurrentCellInView()
{
    QFETCH(Qt::Orientation, label);
    QHeaderView *header = label == Qt::Horizontal ? grid->horizontalHeader() : grid->verticalHeader();
    // Header sections count from 0, so section 2 is sheet column or row 3.
    const int section = 2;
    // 5 pixels past the start of the section, in the header viewport's coordinates.
    const QPoint at = label == Qt::Horizontal ? QPoint(header->sectionViewportPosition(section) + 5, 5)
                                              : QPoint(5, header->sectionViewportPosition(section) + 5);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    QTRY_VERIFY(!FrameClock::instance().pending());
    const sheet::SheetCells &cells = t->cells();
    QCOMPARE(label == Qt::Horizontal ? cells.col() : cells.row(), section + 1);
    // The whole column (row) is selected; the view shows its first cell, the current one.
    QCOMPARE(label == Qt::Horizontal ? cells.rowSel() : cells.colSel(),
             label == Qt::Horizontal ? sheet::LastDataRow : sheet::LastDataCol);
    const QRect current = grid->visualRect(grid->model()->index(cells.row() - 1, cells.col() - 1));
    QVERIFY(grid->viewport()->rect().contains(current.center()));
}

void TestCellEditing::dragPastTheEdgeScrolls()
{
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, cellCentre(2, 2));
    // 20 pixels below the viewport's bottom edge, in the column pressed.
    const QPoint below(cellCentre(2, 2).x(), grid->viewport()->height() + 20);
    QMouseEvent move(QEvent::MouseMove, below, grid->viewport()->mapToGlobal(below), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &move);
    // With the pointer held below the edge, the view keeps scrolling by itself.
    QTRY_VERIFY(grid->verticalScrollBar()->value() >= 3);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, below);
    // The scroll held back while the button was down lands at the next frame.
    QTRY_VERIFY(!FrameClock::instance().pending());
    const int stopped = grid->verticalScrollBar()->value();
    const sheet::SheetCells &cells = t->cells();
    QCOMPARE(cells.row(), 2);
    QVERIFY(cells.rowSel() > grid->rowAt(0) + 1); // the selection grew with the scrolling
    // 150 ms after the release the scroll position must be where it stopped, so no edge scrolling
    // carries on.
    QTest::qWait(150);
    QCOMPARE(grid->verticalScrollBar()->value(), stopped);
}

void TestCellEditing::paletteChangeReachesCells()
{
    QPalette dark;
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
    dark.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::WindowText, QColor(0xf0, 0xf0, 0xf0));
    QApplication::setPalette(dark);
    t->cells().setRow(5);
    // Model index (0, 0) is sheet cell (1, 1); its background must take the new palette's Base.
    const QModelIndex cell = grid->model()->index(0, 0);
    QCOMPARE(cell.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0x20, 0x20, 0x20));
    QCOMPARE(grid->palette().color(QPalette::Text), QColor(0xe0, 0xe0, 0xe0)); // what the cells are written in
    // The labels on the main window's fixed grey stay dark.
    QCOMPARE(t->form1().Label1->palette().color(QPalette::WindowText), QColor(Qt::black));
    QCOMPARE(t->form1().Label1->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
    // Puts back a default application palette so that the dark one cannot reach later tests.
    QApplication::setPalette(QPalette());
}

QTEST_MAIN(TestCellEditing)
#include "tst_cellediting.moc"
