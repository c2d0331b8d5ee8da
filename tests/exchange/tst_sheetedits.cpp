/*
 * Drives the program through the operator's keys and the Edit menu, and checks what each edit
 * leaves in the sheet's cells, the selection, the data field and the program's clipboard. Each
 * test starts a program, fills cells by moving the current row and column, then presses keys on
 * the grid with the main window active. Undo is checked after a Delete, after typing in the data
 * field, and after a paste followed by an instrument reading that must outlive the undo.
 */
#include "link/LinkFixture.h"

#include "exchange/SheetEdits.h"
#include "sheet/SheetGrid.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>

// Delete, Select All and Undo in the whole program, by their keys where the operator presses them.
class TestSheetEdits : public QObject {
    Q_OBJECT
private slots:
    void menuKeepsItsEntriesFirst();
    void deleteKeepsSelectionAndClipboard();
    void selectAllThenCopy();
    void undoTypedEdit();
    void undoPasteLeavesTheReadingEnteredSince();
};

namespace {
// Each text goes in by moving the current cell to its row and column and setting the text there,
// so the current cell ends on the last tuple given.
void fill(TestProgram &t, const QList<std::tuple<int, int, QString>> &texts)
{
    sheet::SheetCells &cells = t.cells();
    for (const auto &[row, col, text] : texts) {
        cells.setRow(row);
        cells.setCol(col);
        cells.setText(text);
    }
}

// Presses keys on the sheet with the main window active, as the operator does.
void pressOnSheet(TestProgram &t, QKeyCombination keys)
{
    Form1 &form = t.form1();
    form.activateWindow();
    // A failed wait is recorded as a failure of the calling test, so a key press sent to an
    // inactive window does not pass unnoticed.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.MSFlexGrid1->setFocus();
    QTest::keyClick(form.MSFlexGrid1, keys.key(), keys.keyboardModifiers());
}
} // namespace

void TestSheetEdits::menuKeepsItsEntriesFirst()
{
    TestProgram t;
    t.start();
    QStringList entries;
    // A separator is written as "-" and every other entry as its text, a space and its shortcut,
    // so order, labels and keys are compared at once.
    for (QAction *item : t.form1().mnuEdit->actions())
        entries << (item->isSeparator() ? QStringLiteral("-") : item->text() + u' ' + item->shortcut().toString());
    QCOMPARE(entries, (QStringList{"Cut(&T) Ctrl+T", "Copy(&C) Ctrl+C", "Paste(&P) Ctrl+P", "-", "Delete Del",
                                   "Select All Ctrl+A", "Undo Ctrl+Z"}));
}

void TestSheetEdits::deleteKeepsSelectionAndClipboard()
{
    TestProgram t;
    t.start();
    fill(t, {{2, 2, "1.5"}, {2, 3, "2"}, {3, 2, "3"}, {4, 2, "below"}});
    t.ui.clipboard = QStringLiteral("kept");
    // Covers rows 2 to 3 and columns 2 to 3, leaving the "below" cell at row 4 outside, to show
    // that Delete stays within the selection.
    t.cells().select(3, 3, 2, 2);

    pressOnSheet(t, Qt::Key_Delete);

    for (const auto &[row, col] : {std::pair{2, 2}, {2, 3}, {3, 2}})
        QCOMPARE(t.cells().cell(row, col), QString());
    QCOMPARE(t.cells().cell(4, 2), QStringLiteral("below"));
    QCOMPARE(t.ui.clipboard, QStringLiteral("kept"));
    QCOMPARE(t.cells().selection(), (sheet::CellRect{2, 2, 3, 3}));
    QCOMPARE(t.form1().Text1->text(), QString());

    // One Undo brings back all three cleared cells, so the whole Delete is a single step.
    pressOnSheet(t, Qt::CTRL | Qt::Key_Z);
    QCOMPARE(t.cells().cell(2, 2), QStringLiteral("1.5"));
    QCOMPARE(t.cells().cell(2, 3), QStringLiteral("2"));
    QCOMPARE(t.cells().cell(3, 2), QStringLiteral("3"));
}

void TestSheetEdits::selectAllThenCopy()
{
    TestProgram t;
    t.start();
    fill(t, {{1, 1, "first"}, {400, 100, "last"}, {401, 1, "guard"}});
    // The current cell is moved away from the corner, so a data field showing "first" afterwards
    // comes from Select All moving to the first cell.
    t.cells().setRow(7);
    t.cells().setCol(7);

    pressOnSheet(t, Qt::CTRL | Qt::Key_A);
    QCOMPARE(t.cells().selection(), (sheet::CellRect{1, 1, 400, 100}));
    QCOMPARE(t.form1().Text1->text(), QStringLiteral("first"));

    t.form1().mnuCopy->trigger();
    const QStringList lines = t.ui.clipboard.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 401); // 400 rows, each ended
    QVERIFY(lines.first().startsWith(QStringLiteral("first\t")));
    // lines[399] is the 400th row, the one before the empty piece after the last line ending;
    // ending in "\tlast", it holds column 100 with a tab before it.
    QVERIFY(lines[399].endsWith(QStringLiteral("\tlast")));
    // Copying leaves the selection as it was.
    QCOMPARE(t.cells().selection(), (sheet::CellRect{1, 1, 400, 100}));
}

void TestSheetEdits::undoTypedEdit()
{
    TestProgram t;
    t.start();
    fill(t, {{2, 1, "+1.000"}});
    t.cells().setRow(2);
    t.cells().setCol(1);
    t.form1().showInDataField(t.cells().text());
    QLineEdit *data = t.form1().Text1;
    t.form1().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&t.form1()));
    data->setFocus();
    data->selectAll();
    // Each typed character reaches the cell at once, as the check below shows.
    QTest::keyClicks(data, QStringLiteral("12.5"));
    QCOMPARE(t.cells().cell(2, 1), QStringLiteral("12.5"));
    // In the field, Ctrl+Z is the field's own.
    QTest::keyClick(data, Qt::Key_Z, Qt::ControlModifier);
    // Whatever the field's own undo left, the cell holds the same text, so the field keeps writing
    // to the cell.
    QCOMPARE(t.cells().cell(2, 1), data->text());

    data->setText(QStringLiteral("12.5"));
    pressOnSheet(t, Qt::CTRL | Qt::Key_Z); // every keystroke in the cell is one step
    // One Undo on the sheet returns both the cell and the field to the value they had before
    // typing.
    QCOMPARE(t.cells().cell(2, 1), QStringLiteral("+1.000"));
    QCOMPARE(data->text(), QStringLiteral("+1.000"));
}

void TestSheetEdits::undoPasteLeavesTheReadingEnteredSince()
{
    LinkFixture f;
    QVERIFY(f.openPort());
    TestProgram &t = f.program;
    fill(t, {{2, 2, "was"}});
    t.cells().setRow(1);
    t.cells().setCol(1);
    // Pasted at row 1, column 1, the three lines fill rows 1 to 3 in columns 1 and 2, covering the
    // "was" at row 2, column 2.
    t.ui.clipboard = QStringLiteral("a\tb\r\nc\td\r\ne\tf\r\n");
    t.form1().mnuPaste->trigger();
    QCOMPARE(f.cell(3, 2), QStringLiteral("f"));

    // Readings go on from the anchor, into the pasted range.
    f.pty.write(instrumentRecord("+01.000"));
    // The reading lands in row 1, column 1, over the pasted "a".
    QVERIFY(QTest::qWaitFor([&] { return f.cell(1, 1) == QStringLiteral("+01.000"); }, 5000));

    pressOnSheet(t, Qt::CTRL | Qt::Key_Z);

    // Undo clears the pasted cells and puts back the "was" they covered, but keeps the reading
    // entered after the paste.
    QCOMPARE(f.cell(1, 1), QStringLiteral("+01.000"));
    QCOMPARE(f.cell(2, 2), QStringLiteral("was"));
    for (const auto &[row, col] : {std::pair{1, 2}, {2, 1}, {3, 1}, {3, 2}})
        QCOMPARE(f.cell(row, col), QString());
    // The next reading goes where it would have gone.
    f.pty.write(instrumentRecord("+02.000"));
    // Row 2, column 1 is the cell below the first reading.
    QVERIFY(QTest::qWaitFor([&] { return f.cell(2, 1) == QStringLiteral("+02.000"); }, 5000));
}

QTEST_MAIN(TestSheetEdits)
#include "tst_sheetedits.moc"
