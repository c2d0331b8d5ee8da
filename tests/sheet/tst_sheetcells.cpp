/*
 * Tests the SheetCells grid model on its own, without a window: rows 0 to 401 and columns 0 to 101
 * are addressable, with row 0 and column 0 holding labels, 401 and 101 acting as guards, and
 * 1..400 by 1..100 forming the data area. Each test drives the cursor (row, col) and the selection
 * corner (rowSel, colSel) through setRow, setCol and select. It then checks what the cell observer
 * and the selection observer report. setDataArea fills the whole data area from a callback and is
 * checked against labels and guards. Out-of-range indices are expected to throw RangeError and
 * leave every position as it was.
 */
#include "sheet/core/SheetCells.h"

#include <QTest>

using sheet::SheetCells;

class TestSheetCells : public QObject {
    Q_OBJECT
private slots:
    void startsEmptyAtCorner();
    void bounds_data();
    void bounds();
    void programMovesCollapseSelection();
    void selectionKeepsCurrentCellOnItsCorner();
    void guardCellsHoldText();
    void observersSeeWritesAndMoves();
    void dataAreaWrittenInColumnOrder();
    void clearedAreaLeavesOnlyLabels();
};

void TestSheetCells::startsEmptyAtCorner()
{
    SheetCells cells;
    QCOMPARE(cells.row(), 0);
    QCOMPARE(cells.col(), 0);
    // The guard row 401 and guard column 101 are included, so a fresh model must answer for the
    // whole addressable range, not just the data area.
    for (int r : {0, 1, 400, 401})
        for (int c : {0, 1, 100, 101})
            QVERIFY(cells.cell(r, c).isEmpty());
}

void TestSheetCells::bounds_data()
{
    QTest::addColumn<bool>("isRow");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("valid");
    QTest::newRow("row 0") << true << 0 << true;
    QTest::newRow("guard row 401") << true << 401 << true;
    QTest::newRow("row 402") << true << 402 << false;
    QTest::newRow("row -1") << true << -1 << false;
    QTest::newRow("col 0") << false << 0 << true;
    QTest::newRow("guard col 101") << false << 101 << true;
    QTest::newRow("col 102") << false << 102 << false;
    QTest::newRow("col -1") << false << -1 << false;
}

void TestSheetCells::bounds()
{
    QFETCH(bool, isRow);
    QFETCH(int, index);
    QFETCH(bool, valid);
    SheetCells cells;
    // The cursor starts at 5,6 with the selection corner at 9,8, so the catch branch can tell
    // whether a refused move changed anything.
    cells.select(5, 6, 9, 8);
    try {
        isRow ? cells.setRow(index) : cells.setCol(index);
        QVERIFY(valid);
        QCOMPARE(isRow ? cells.row() : cells.col(), index);
    } catch (const sheet::RangeError &) {
        QVERIFY(!valid);
        // A refused move leaves the cursor and the selection as they were.
        QCOMPARE(cells.row(), 5);
        QCOMPARE(cells.col(), 6);
        QCOMPARE(cells.rowSel(), 9);
        QCOMPARE(cells.colSel(), 8);
    }
}

void TestSheetCells::programMovesCollapseSelection()
{
    SheetCells cells;
    cells.select(3, 2, 10, 7);
    // A move made by the program drops the selection: both corners end on the new cursor, 4,2.
    cells.setRow(4);
    QCOMPARE(cells.row(), 4);
    QCOMPARE(cells.col(), 2);
    QCOMPARE(cells.rowSel(), 4);
    QCOMPARE(cells.colSel(), 2);
}

void TestSheetCells::selectionKeepsCurrentCellOnItsCorner()
{
    SheetCells cells;
    cells.select(10, 8, 3, 2); // dragged up and to the left
    QCOMPARE(cells.row(), 10);
    QCOMPARE(cells.col(), 8);
    // The rectangle is normalized to top 3, left 2, bottom 10, right 8, while the cursor stays on
    // the corner where the drag began.
    const sheet::CellRect expected{3, 2, 10, 8};
    QCOMPARE(cells.selection(), expected);
    // Row 402 lies past the guard row, so the whole select call is refused and the previous
    // selection survives.
    QVERIFY_THROWS_EXCEPTION(sheet::RangeError, cells.select(1, 1, 402, 1));
    QCOMPARE(cells.selection(), expected);
}

void TestSheetCells::guardCellsHoldText()
{
    SheetCells cells;
    cells.setRow(401);
    cells.setCol(101);
    cells.setText(QStringLiteral("+1.000"));
    cells.setRow(1);
    // Moving away and back shows that text set in a guard cell is stored, not discarded.
    cells.setRow(401);
    QCOMPARE(cells.text(), QStringLiteral("+1.000"));
}

void TestSheetCells::observersSeeWritesAndMoves()
{
    SheetCells cells;
    QList<sheet::CellRect> written;
    int moves = 0;
    cells.setCellObserver([&](const sheet::CellRect &changed) { written.append(changed); });
    cells.setSelectionObserver([&](const sheet::CellRect &, const sheet::CellRect &) { ++moves; });
    cells.setRow(7);
    cells.setCol(3);
    cells.setText(QStringLiteral("x"));
    // Each of the two moves notifies the selection observer once, and setText reports only the
    // single cell 7,3.
    QCOMPARE(moves, 2);
    QCOMPARE(written, (QList<sheet::CellRect>{{7, 3, 7, 3}}));

    // A whole data area written is one change, and the cursor stays.
    cells.setDataArea([](int, int) { return QStringLiteral("y"); });
    QCOMPARE(written.size(), 2);
    QCOMPARE(written.last(), (sheet::CellRect{1, 1, 400, 100}));
    QCOMPARE(moves, 2);

    // A second view would leave the first one blind: it is refused until the first lets go.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, cells.setCellObserver([](const sheet::CellRect &) {}));
    QVERIFY_THROWS_EXCEPTION(std::logic_error,
                             cells.setSelectionObserver([](const sheet::CellRect &, const sheet::CellRect &) {}));
    cells.setText(QStringLiteral("z"));
    QCOMPARE(written.size(), 3);
    cells.setCellObserver(nullptr);
    cells.setCellObserver([](const sheet::CellRect &) {});
}

// Every data cell is written once, column by column from the top, so a cell may
// take the text of the one above; header and guard cells keep theirs.
void TestSheetCells::dataAreaWrittenInColumnOrder()
{
    SheetCells cells;
    for (const auto &[row, col] : {std::pair{0, 5}, {5, 0}, {401, 5}, {5, 101}}) {
        cells.setRow(row);
        cells.setCol(col);
        cells.setText(QStringLiteral("kept"));
    }
    int order = 0;
    bool inOrder = true;
    cells.setDataArea([&](int row, int col) {
        // Worked order: cell 1,2 is visited at position (2-1)*400 + 0 = 400, straight after cell
        // 400,1.
        inOrder &= (col - 1) * 400 + row - 1 == order++;
        // This reads the cell above, which must already have been written, so the fill must go
        // down each column in turn.
        return row == 1 ? QString::number(col) : cells.cell(row - 1, col) + u'.';
    });
    QVERIFY(inOrder);
    QCOMPARE(order, 40000);
    QCOMPARE(cells.cell(1, 1), QStringLiteral("1"));
    // Column 100 gives "100" in row 1, "100." in row 2 and "100.." in row 3.
    QCOMPARE(cells.cell(3, 100), QStringLiteral("100.."));
    // Row 400 holds "7" plus 399 dots, one added for each row below row 1.
    QCOMPARE(cells.cell(400, 7).size(), 1 + 399);
    for (const auto &[row, col] : {std::pair{0, 5}, {5, 0}, {401, 5}, {5, 101}})
        QCOMPARE(cells.cell(row, col), QStringLiteral("kept"));
}

// Labels written before any cell keep their text once the cells are made, and
// clearing the data area empties the cells but leaves the labels.
void TestSheetCells::clearedAreaLeavesOnlyLabels()
{
    SheetCells cells;
    for (const auto &[row, col, text] : {std::tuple{5, 0, "H5"}, {0, 5, "V5"}, {5, 5, "x"}}) {
        cells.setRow(row);
        cells.setCol(col);
        cells.setText(QString::fromLatin1(text));
    }
    cells.setDataArea([](int row, int col) { return row == 9 && col == 9 ? QStringLiteral("y") : QString(); });
    QVERIFY(cells.cell(5, 5).isEmpty());
    // The loop left the cursor on 5,5, so text() reads the cell that setDataArea has just cleared.
    QCOMPARE(cells.text(), QString());
    QCOMPARE(cells.cell(9, 9), QStringLiteral("y"));
    QVERIFY(cells.cell(9, 10).isEmpty());
    QVERIFY(cells.cell(200, 50).isEmpty());
    QCOMPARE(cells.cell(5, 0), QStringLiteral("H5"));
    QCOMPARE(cells.cell(0, 5), QStringLiteral("V5"));
    QVERIFY(cells.cell(6, 0).isEmpty());
}

QTEST_APPLESS_MAIN(TestSheetCells)
#include "tst_sheetcells.moc"
