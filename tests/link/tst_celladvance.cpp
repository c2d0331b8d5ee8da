/*
 * Table-driven checks of link::advanceCell and link::limitedCount. advanceCell moves a SheetCells
 * cursor one step inside a block of count rows (Longitudinal) or count columns (Lateral) that
 * starts at the anchor. limitedCount lowers a count that is too large. The advance test seeds the
 * cursor from a "row,col" start, calls advanceCell once for each expected position and compares
 * the trail it leaves. countRule compares the lowered count, or the text unchanged when the rule
 * returns nothing.
 */
#include "link/core/CellAdvance.h"
#include "sheet/core/SheetCells.h"

#include <QTest>

using link::Advance;
using link::Direction;

Q_DECLARE_METATYPE(Direction)

class TestCellAdvance : public QObject {
    Q_OBJECT
private slots:
    void advance_data();
    void advance();
    void countRule_data();
    void countRule();
};

// Each row: the cursor's start, then the cells it is on after each advance;
// "!" marks a move into the guard (the warning is due), "x" a refused move.
void TestCellAdvance::advance_data()
{
    QTest::addColumn<Direction>("direction");
    QTest::addColumn<QString>("anchor");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("path");
    const Direction down = Direction::Longitudinal;
    const Direction across = Direction::Lateral;
    // Anchor row 1, count 3: the row goes 1, 2, 3 and then wraps back to the anchor row in the
    // next column, giving 1,2.
    QTest::newRow("down, count 3") << down << "1" << "3" << "1,1" << "2,1 3,1 1,2 2,2 3,2 1,3";
    // The block would reach row 699, yet the cursor wraps right after row 400, so rows never pass
    // 400 here.
    QTest::newRow("down, count 400 from row 300") << down << "300" << "400" << "399,5" << "400,5 300,6";
    QTest::newRow("down, count 1") << down << "7" << "1" << "7,99" << "7,100 7,101! 7,101x 7,101x";
    // A zero or negative count moves the cursor as a count of 1 would, to the next column on each
    // advance.
    QTest::newRow("down, count 0") << down << "7" << "0" << "7,1" << "7,2 7,3";
    QTest::newRow("down, negative count") << down << "7" << "-5" << "7,1" << "7,2 7,3";
    // 7.5 must act as 8, since row 7 goes on to 8, and 6.5 as 6, since row 6 wraps at once, so a
    // half goes to the even count.
    QTest::newRow("down, 7.5 is 8") << down << "1" << "7.5" << "7,1" << "8,1 1,2";
    QTest::newRow("down, 6.5 is 6") << down << "1" << "6.5" << "5,1" << "6,1 1,2";
    // Above the block (rows 3 to 4), the cursor walks down one row at a time through the block and
    // wraps only after the block's last row.
    QTest::newRow("down, cursor above the block") << down << "3" << "2" << "1,4" << "2,4 3,4 4,4 3,5";
    // Below the block, the very first advance wraps to the anchor row in the next column.
    QTest::newRow("down, cursor below the block") << down << "3" << "2" << "9,4" << "3,5";
    // Column 101 is the guard. Each move into it reports IntoGuard, and a move past the block's
    // end inside it is refused, with the cursor left in place.
    QTest::newRow("down into the guard column") << down << "399" << "2" << "399,100"
                                                << "400,100 399,101! 400,101! 400,101x";
    // A count that is no number refuses every move and leaves the cursor where it was.
    QTest::newRow("down, empty count") << down << "1" << "" << "5,5" << "5,5x";
    QTest::newRow("down, count of letters") << down << "1" << "abc" << "5,5" << "5,5x";
    // Across, column 100 ends the block, just as row 400 does going down.
    QTest::newRow("across, count 10 from column 98") << across << "98" << "10" << "5,98" << "5,99 5,100 6,98 6,99";
    QTest::newRow("across, count 3") << across << "2" << "3" << "1,2" << "1,3 1,4 2,2";
    // Going across, row 401 is the guard, with the same IntoGuard and Refused pattern.
    QTest::newRow("across into the guard row") << across << "99" << "2" << "400,99"
                                               << "400,100 401,99! 401,100! 401,100x";
}

void TestCellAdvance::advance()
{
    QFETCH(Direction, direction);
    QFETCH(QString, anchor);
    QFETCH(QString, count);
    QFETCH(QString, start);
    QFETCH(QString, path);
    sheet::SheetCells cells;
    cells.setRow(start.section(QLatin1Char(','), 0, 0).toInt());
    cells.setCol(start.section(QLatin1Char(','), 1, 1).toInt());
    QStringList taken;
    // Path entries are separated by single spaces, so one advance is made for each entry.
    for (int step = 0; step < path.count(QLatin1Char(' ')) + 1; ++step) {
        const Advance outcome = link::advanceCell(cells, direction, anchor, count);
        // Each step records the cursor's position after the move, with "!" for IntoGuard and "x"
        // for Refused.
        taken << QStringLiteral("%1,%2%3")
                     .arg(cells.row())
                     .arg(cells.col())
                     .arg(outcome == Advance::IntoGuard ? "!" : outcome == Advance::Refused ? "x" : "");
    }
    QCOMPARE(taken.join(QLatin1Char(' ')), path);
}

void TestCellAdvance::countRule_data()
{
    QTest::addColumn<Direction>("direction");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("after");
    const Direction down = Direction::Longitudinal;
    const Direction across = Direction::Lateral;
    // Going down, counts above 400 are lowered to 400; the 400.9 row expects the text to pass
    // unchanged.
    QTest::newRow("5") << down << "5" << "5";
    QTest::newRow("400 is the limit") << down << "400" << "400";
    QTest::newRow("400.9 rounds down to it") << down << "400.9" << "400.9";
    QTest::newRow("500 lowered") << down << "500" << "400";
    QTest::newRow("huge lowered") << down << "1e12" << "400";
    // Going across, the limit is 100 instead.
    QTest::newRow("lateral 101 lowered") << across << "101" << "100";
    QTest::newRow("lateral 400 lowered") << across << "400" << "100";
    QTest::newRow("lateral 100") << across << "100" << "100";
    QTest::newRow("fraction kept") << down << "7.5" << "7.5";
    // Negative, empty, lone-minus and letter counts are never changed by the rule; the advance
    // rows show how advanceCell treats them.
    QTest::newRow("negative kept") << down << "-50000" << "-50000";
    QTest::newRow("empty kept") << down << "" << "";
    QTest::newRow("lone minus kept") << down << "-" << "-";
    QTest::newRow("letters kept") << across << "abc" << "abc";
}

void TestCellAdvance::countRule()
{
    QFETCH(Direction, direction);
    QFETCH(QString, text);
    // An empty optional means the count stays as typed, so value_or turns both outcomes into the
    // text expected after the rule.
    QTEST(link::limitedCount(text, direction).value_or(text), "after");
}

QTEST_APPLESS_MAIN(TestCellAdvance)
#include "tst_celladvance.moc"
