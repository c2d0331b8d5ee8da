/*
 * Exercises EditHistory, which records the sheet around each command through before() and after(),
 * and around each keystroke through typed(); undo() puts back what the latest step changed. After
 * a command, undo restores only the cells that still hold what the command wrote, keeps readings
 * entered since, and reports both counts. Typing on in one cell is one step until endTyping or a
 * move to another cell, and a command that changes nothing adds no step. Only the newest MaxSteps
 * steps are kept.
 */
#include "exchange/core/EditHistory.h"

#include <QTest>

using exchange::EditHistory;

namespace
{
struct Cell {
    int row, col;
    QString text;
};
using Cells = QList<Cell>;

// Moves the cursor to each cell before writing it, so the cursor ends on the last cell given.
void write(sheet::SheetCells &cells, const Cells &texts)
{
    for (const Cell &c : texts) {
        cells.setRow(c.row);
        cells.setCol(c.col);
        cells.setText(c.text);
    }
}

// Every written cell but the labels, as "row,col=text".
QStringList written(const sheet::SheetCells &cells)
{
    QStringList out;
    // Scans row by row up to and including the guard row and column, so the output order is
    // row-major and guard cells are included.
    for (int row = 1; row <= sheet::GuardRow; ++row)
        for (int col = 1; col <= sheet::GuardCol; ++col)
            if (!cells.cell(row, col).isEmpty())
                out << QStringLiteral("%1,%2=%3").arg(row).arg(col).arg(cells.cell(row, col));
    return out;
}

// Types text into the current cell one character at a time, as the Data field
// writes it.
void type(sheet::SheetCells &cells, EditHistory &history, const QString &text)
{
    // Writes each growing prefix, "1" then "12" and so on, handing typed() the text the cell held
    // before that keystroke.
    for (qsizetype n = 1; n <= text.size(); ++n) {
        const QString was = cells.text();
        cells.setText(text.left(n));
        history.typed(cells, was);
    }
}
} // namespace
Q_DECLARE_METATYPE(Cells)

class TestEditHistory : public QObject
{
    Q_OBJECT
private slots:
    void undoLeavesReadingsEnteredSince_data();
    void undoLeavesReadingsEnteredSince();
    void steps();
    void oldestStepsAreLetGo();
};

void TestEditHistory::undoLeavesReadingsEnteredSince_data()
{
    QTest::addColumn<Cells>("before");   // the sheet before the command
    QTest::addColumn<Cells>("command");  // what the command wrote
    QTest::addColumn<Cells>("readings"); // entered after it
    QTest::addColumn<QStringList>("undone");
    QTest::addColumn<int>("restored");
    QTest::addColumn<int>("kept");

    QTest::newRow("paste over written cells")
        << Cells{{1, 1, "a"}, {1, 2, "b"}} << Cells{{1, 1, "x"}, {1, 2, "y"}, {2, 1, "z"}} << Cells{}
        << QStringList{"1,1=a", "1,2=b"} << 3 << 0;
    QTest::newRow("cut or delete") << Cells{{3, 3, "v"}, {3, 4, "w"}} << Cells{{3, 3, ""}, {3, 4, ""}} << Cells{}
                                   << QStringList{"3,3=v", "3,4=w"} << 2 << 0;
    QTest::newRow("a reading lands inside the pasted range")
        << Cells{{1, 1, "a"}} << Cells{{1, 1, "x"}, {2, 1, "y"}} << Cells{{2, 1, "+1.000"}}
        << QStringList{"1,1=a", "2,1=+1.000"} << 1 << 1;
    QTest::newRow("a reading lands in a cell Delete emptied")
        << Cells{{5, 5, "old"}, {6, 5, "older"}} << Cells{{5, 5, ""}, {6, 5, ""}} << Cells{{5, 5, "+2.000"}}
        << QStringList{"5,5=+2.000", "6,5=older"} << 1 << 1;
    QTest::newRow("a reading beside the range")
        << Cells{} << Cells{{1, 1, "x"}} << Cells{{1, 2, "+3.000"}} << QStringList{"1,2=+3.000"} << 1 << 0;
    QTest::newRow("the guard cells") << Cells{{401, 1, "g"}} << Cells{{401, 1, "h"}, {1, 101, "i"}} << Cells{}
                                     << QStringList{"401,1=g"} << 2 << 0;
}

void TestEditHistory::undoLeavesReadingsEnteredSince()
{
    QFETCH(Cells, before);
    QFETCH(Cells, command);
    QFETCH(Cells, readings);
    sheet::SheetCells cells;
    EditHistory history;
    write(cells, before);
    cells.setRow(7);
    cells.setCol(8);
    history.before(cells);
    write(cells, command);
    history.after(cells);
    write(cells, readings);
    cells.select(9, 9, 10, 10);

    const exchange::UndoResult result = history.undo(cells);

    QTEST(written(cells), "undone");
    QTEST(result.restored, "restored");
    QTEST(result.kept, "kept");
    // One command is one step, so nothing is left to undo.
    QVERIFY(!history.canUndo());
    // After undo, the selection of 9,9 to 10,10 shrinks to the single cell 9,9.
    QCOMPARE(cells.selection(), (sheet::CellRect{9, 9, 9, 9}));
}

void TestEditHistory::steps()
{
    sheet::SheetCells cells;
    EditHistory history;
    QVERIFY(!history.canUndo());
    QCOMPARE(history.undo(cells).restored, 0);

    cells.setRow(2);
    cells.setCol(2);
    type(cells, history, QStringLiteral("12")); // typing on in one cell: one step
    history.endTyping();
    type(cells, history, QStringLiteral("123"));
    history.before(cells); // a command that changed nothing is no step
    history.after(cells);
    cells.setRow(3);
    type(cells, history, QStringLiteral("7")); // another cell: another step
    history.before(cells);
    // Pasting at 1,1 is the fourth step.
    write(cells, {{1, 1, "pasted"}});
    history.after(cells);

    // Each undo peels off the latest step: the paste, then the "7" in row 3, then "123", and last
    // "12".
    const QList<QStringList> afterEachUndo = {{"2,2=123", "3,2=7"}, {"2,2=123"}, {"2,2=12"}, {}};
    for (const QStringList &expected : afterEachUndo) {
        QVERIFY(history.canUndo());
        history.undo(cells);
        QCOMPARE(written(cells), expected);
    }
    QVERIFY(!history.canUndo());
}

void TestEditHistory::oldestStepsAreLetGo()
{
    sheet::SheetCells cells;
    EditHistory history;
    // Each value is typed in a new row, so every row is a step of its own, five more than are
    // kept.
    const int steps = int(EditHistory::MaxSteps) + 5;
    for (int row = 1; row <= steps; ++row) {
        cells.setRow(row);
        cells.setCol(1);
        type(cells, history, QStringLiteral("v"));
    }
    int undone = 0;
    while (history.canUndo()) {
        history.undo(cells);
        ++undone;
    }
    // Only MaxSteps undos are possible, and the first five rows, whose steps were let go, keep
    // their text.
    QCOMPARE(undone, int(EditHistory::MaxSteps));
    QCOMPARE(written(cells), (QStringList{"1,1=v", "2,1=v", "3,1=v", "4,1=v", "5,1=v"}));
}

QTEST_APPLESS_MAIN(TestEditHistory)
#include "tst_edithistory.moc"
