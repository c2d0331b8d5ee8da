/*
 * Exercises the exchange code that moves sheet cells to and from text: the tab-separated range
 * text that Copy, Cut and Paste use, the comma-separated file written row by row or column by
 * column, and the item reader that Open uses for column-major files. Each test builds a SheetCells
 * with fill(), runs one exchange call, and compares the sheet's filled cells (read back row by row
 * and matched against a sorted expected list), its selection or the produced bytes. Data-driven
 * tests get their rows from the matching _data slot, and the Cells column type travels through
 * QTest by its metatype declaration and its toString.
 */
#include "exchange/core/ClipboardText.h"
#include "exchange/core/ItemReader.h"
#include "exchange/core/SheetText.h"

#include <QRegularExpression>
#include <QTest>
#include <tuple>

using exchange::RangeTake;
using exchange::SheetLayout;
using sheet::SheetCells;

// One expected or given cell: its place and its text; an empty text stands for an empty cell.
struct Cell {
    int row, col;
    QString text;
    // QCOMPARE on two Cells lists compares element by element with this, so place and text must
    // both match.
    bool operator==(const Cell &other) const { return row == other.row && col == other.col && text == other.text; }
};
using Cells = QList<Cell>;
// Lets QTest::addColumn<Cells> and QFETCH carry Cells lists through the data tables.
Q_DECLARE_METATYPE(Cells)

namespace QTest {
// Prints a failing Cells list as "(row,col)text" entries joined by blanks, with the text
// HTML-escaped so that tabs and line ends inside a cell cannot split the message.
template <>
char *toString(const Cells &cells)
{
    QStringList parts;
    for (const Cell &cell : cells)
        parts << QStringLiteral("(%1,%2)%3").arg(cell.row).arg(cell.col).arg(cell.text.toHtmlEscaped());
    // QTest frees the string it gets back, so it has to be a heap copy made by qstrdup.
    return qstrdup(parts.join(u' ').toUtf8().constData());
}
} // namespace QTest

namespace {
// Writes each cell through the sheet's current position, so the row and column have to be set
// before setText; the position is left at the last cell written.
void fill(SheetCells &cells, const Cells &texts)
{
    for (const Cell &cell : texts) {
        cells.setRow(cell.row);
        cells.setCol(cell.col);
        cells.setText(cell.text);
    }
}

// Every cell that holds a text, row by row.
Cells filledCells(const SheetCells &cells)
{
    Cells result;
    // The scan runs by row, then column, which is the (row, col) order that sorted() gives the
    // expected lists.
    for (int row = 0; row < sheet::Rows; ++row)
        for (int col = 0; col < sheet::Cols; ++col)
            if (!cells.cell(row, col).isEmpty())
                result.append({row, col, cells.cell(row, col)});
    return result;
}

// Takes the list by value, so the caller's list stays in its own order; ordering is by row first,
// then column.
Cells sorted(Cells cells)
{
    std::sort(cells.begin(), cells.end(),
              [](const Cell &a, const Cell &b) { return std::tie(a.row, a.col) < std::tie(b.row, b.col); });
    return cells;
}

QString commas(int count)
{
    return QStringLiteral(",").repeated(count);
}

// A row-major line with nothing in it: 100 empty cells, each followed by a comma, then CR LF.
const QString EmptyRowLine = commas(100) + QStringLiteral("\r\n");
// A column-major line with nothing in it: 400 empty cells, each followed by a comma.
const QString EmptyColumnLine = commas(400) + QStringLiteral("\r\n");

// The sheet is passed by non-const reference because sheetFile takes it that way; saveText shows
// that a save collapses the selection.
QByteArray rowMajor(SheetCells &cells)
{
    return exchange::sheetFile(cells, SheetLayout::RowMajor);
}

// A column-major text of item(col, row) as written, each followed by a comma, and lineEnd.
QString columnText(const std::function<QString(int col, int row)> &item, const QString &lineEnd = QStringLiteral("\r\n"))
{
    QString text;
    // 100 lines of 400 items. Because every item has a comma after it, the item reader finds one
    // more empty item before each line end, so each line yields 401 items, for example "x,x,\r\n"
    // gives x, x and an empty item.
    for (int col = 1; col <= 100; ++col) {
        for (int row = 1; row <= 400; ++row)
            text += item(col, row) + u',';
        text += lineEnd;
    }
    return text;
}

// A reading repeated across whole sheets, so repeated texts can be opened and checked.
const QString Steady = QStringLiteral("+12.345");

// Line 1 of a sheet whose cells hold mark at every place in cells of one to
// 17 units (up to two blocks of eight and a part), the rest plain ASCII; and
// that line as Save writes it. whereQuoted tells from the mark's place whether
// the cell goes in quotes, written is the mark as written inside them.
struct MarkedLine {
    // Row 1 cells, starting at column 1, in the order their texts are built.
    Cells cells;
    QString line;
};
// For each size, the mark is slid to every place: the text is plain's first size minus mark.size()
// units with the mark put in at place at, so each cell is exactly size units long. For a one-unit
// mark that makes 1+2+3+4+5+7+8+9+12+16+17 = 84 cells in columns 1 to 84.
MarkedLine markedEverywhere(const QString &mark, const std::function<bool(int at)> &whereQuoted,
                            const QString &written)
{
    // Eighteen units, enough for the longest cell of 17, and none of them a comma, quote or line
    // end, so only the mark can need quoting.
    const QString plain = QStringLiteral("+-.0123456789 eE#~");
    MarkedLine marked;
    int col = 1;
    for (int size : {1, 2, 3, 4, 5, 7, 8, 9, 12, 16, 17}) {
        for (int at = 0; at + mark.size() <= size; ++at) {
            // after starts where before ended, so the plain units keep their order and only the
            // mark is put in between.
            const QString before = plain.left(at), after = plain.mid(at, size - at - mark.size());
            marked.cells.append({1, col++, before + mark + after});
            marked.line += whereQuoted(at) ? u'"' + before + written + after + u'"' : before + mark + after;
            marked.line += u',';
        }
    }
    // col is the next free column, so 100 - (col - 1) empty cells finish the line; with 84 cells
    // that is 16 more commas.
    marked.line += commas(101 - col) + QStringLiteral("\r\n");
    return marked;
}
} // namespace

// Each slot with a _data partner runs once for each row of the table its partner builds.
class TestExchangeFormats : public QObject {
    Q_OBJECT
private slots:
    void rangeText_data();
    void rangeText();
    void paste_data();
    void paste();
    void pasteProgress_data();
    void pasteProgress();
    void saveText_data();
    void saveText();
    void saveTextOfAFullSheet_data();
    void saveTextOfAFullSheet();
    void saveTextLeavesOutLabelsAndGuards();
    void saveTextReportsRows();
    void items_data();
    void items();
    void columnTextRoundTrip();
    void columnFileRoundTrip_data();
    void columnFileRoundTrip();
    void openNeedsEveryItem_data();
    void openNeedsEveryItem();
    void openPlacesTheReadersItems_data();
    void openPlacesTheReadersItems();
    void openedSteadyCellsStandAlone();
    void openOfSaveTextScramblesPlacement();
};

void TestExchangeFormats::rangeText_data()
{
    QTest::addColumn<Cells>("cells");
    QTest::addColumn<QList<int>>("selection"); // row, col, rowSel, colSel
    QTest::addColumn<QString>("text");

    // The cell at (2,2) lies above the range and must not show up in the text or be emptied by
    // Cut.
    const Cells example{{3, 2, "1.5"}, {3, 3, "2"}, {3, 4, "3.25"}, {4, 2, "4"}, {4, 4, "6"}, {2, 2, "out"}};
    // Cells are separated by tabs and each row ends in CR LF; the empty (4,3) gives the empty
    // field between two tabs.
    QTest::newRow("example") << example << QList<int>{3, 2, 4, 4} << QStringLiteral("1.5\t2\t3.25\r\n4\t\t6\r\n");
    // The same range picked from the other corner yields the same text, so the range is taken from
    // the corners whatever their order.
    QTest::newRow("example from bottom right")
        << example << QList<int>{4, 4, 3, 2} << QStringLiteral("1.5\t2\t3.25\r\n4\t\t6\r\n");
    QTest::newRow("one cell") << Cells{{7, 7, "5.25"}} << QList<int>{7, 7, 7, 7} << QStringLiteral("5.25\r\n");
    QTest::newRow("column with an empty cell")
        << Cells{{1, 1, "1"}, {3, 1, "3"}} << QList<int>{1, 1, 3, 1} << QStringLiteral("1\r\n\r\n3\r\n");
    QTest::newRow("row of empties") << Cells{{5, 4, "x"}} << QList<int>{5, 1, 5, 3} << QStringLiteral("\t\t\r\n");
    // Rows 400 and 401 and columns 100 and 101 are taken like any others when selected.
    QTest::newRow("guard row and column")
        << Cells{{400, 100, "a"}, {400, 101, "b"}, {401, 100, "c"}, {401, 101, "d"}} << QList<int>{401, 101, 400, 100}
        << QStringLiteral("a\tb\r\nc\td\r\n");
    // Tabs and line ends inside a cell go out as they are, with no quoting.
    QTest::newRow("tab and line end inside a cell")
        << Cells{{1, 1, "a\tb"}, {1, 2, "c\r\nd"}} << QList<int>{1, 1, 1, 2} << QStringLiteral("a\tb\tc\r\nd\r\n");
}

// Copy and Cut give the same text; Cut empties exactly the range.
void TestExchangeFormats::rangeText()
{
    // Each case runs once for Copy and once for Cut, each on a fresh sheet.
    QFETCH(Cells, cells);
    QFETCH(QList<int>, selection);
    QFETCH(QString, text);
    for (RangeTake take : {RangeTake::Copy, RangeTake::Cut}) {
        SheetCells sheet;
        fill(sheet, cells);
        sheet.select(selection[0], selection[1], selection[2], selection[3]);
        // The range is read before takeRange because the take collapses the selection.
        const sheet::CellRect range = sheet.selection();
        QList<int> rowsDone;
        // The callback is handed each row of the range as it is done.
        QCOMPARE(exchange::takeRange(sheet, take, [&](int row) { rowsDone << row; }), text);

        QList<int> allRows;
        for (int row = range.top; row <= range.bottom; ++row)
            allRows << row;
        // Every row from top to bottom is reported once and in order.
        QCOMPARE(rowsDone, allRows);
        // After a take, the selection, row and column all move to the range's top-left cell.
        QCOMPARE(sheet.selection(), (sheet::CellRect{range.top, range.left, range.top, range.left}));
        QCOMPARE(sheet.row(), range.top);
        QCOMPARE(sheet.col(), range.left);
        Cells left;
        for (const Cell &cell : cells) {
            const bool inRange = cell.row >= range.top && cell.row <= range.bottom && cell.col >= range.left
                                 && cell.col <= range.right;
            // Copy keeps every cell; Cut keeps only the cells outside the range.
            if (take == RangeTake::Copy || !inRange)
                left << cell;
        }
        QCOMPARE(filledCells(sheet), sorted(left));
    }
}

void TestExchangeFormats::paste_data()
{
    QTest::addColumn<QList<int>>("start");
    QTest::addColumn<Cells>("before");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Cells>("after");

    // The first field goes to the start cell, each tab moves one column right, and each line end
    // moves one row down and back to the start column.
    QTest::newRow("tab and CR LF") << QList<int>{5, 2} << Cells{} << QStringLiteral("1.5\t2\r\n")
                                   << Cells{{5, 2, "1.5"}, {5, 3, "2"}};
    // The empty field between two tabs empties (11,2); (12,1) lies below the pasted lines and
    // keeps its text.
    QTest::newRow("copied example") << QList<int>{10, 1} << Cells{{11, 2, "old"}, {12, 1, "keep"}}
                                    << QStringLiteral("1.5\t2\t3.25\r\n4\t\t6\r\n")
                                    << Cells{{10, 1, "1.5"}, {10, 2, "2"}, {10, 3, "3.25"},
                                             {11, 1, "4"},   {11, 3, "6"}, {12, 1, "keep"}};
    QTest::newRow("last field without line end")
        << QList<int>{5, 2} << Cells{} << QStringLiteral("1.5\t2") << Cells{{5, 2, "1.5"}, {5, 3, "2"}};
    QTest::newRow("single value") << QList<int>{5, 2} << Cells{} << QStringLiteral("7") << Cells{{5, 2, "7"}};
    // A tab at the very end of the text writes no empty field, so (5,3) keeps "old", whereas the
    // empty field before a line end is written, as the tab-then-LF case shows.
    QTest::newRow("last tab writes nothing more")
        << QList<int>{5, 2} << Cells{{5, 3, "old"}} << QStringLiteral("1.5\t") << Cells{{5, 2, "1.5"}, {5, 3, "old"}};
    QTest::newRow("empty text") << QList<int>{5, 2} << Cells{{5, 2, "old"}} << QString() << Cells{{5, 2, "old"}};
    // Two tabs enclose an empty field, which empties the old cell between them.
    QTest::newRow("two tabs empty the cell between")
        << QList<int>{1, 1} << Cells{{1, 2, "old"}} << QStringLiteral("a\t\tb\r\n") << Cells{{1, 1, "a"}, {1, 3, "b"}};
    QTest::newRow("line feed alone ends a line")
        << QList<int>{1, 1} << Cells{} << QStringLiteral("1\n2\r\n") << Cells{{1, 1, "1"}, {2, 1, "2"}};
    // The empty field between the tab and the LF empties (1,2).
    QTest::newRow("line feed after a tab ends a line")
        << QList<int>{1, 1} << Cells{{1, 2, "old"}} << QStringLiteral("1\t\n2\n") << Cells{{1, 1, "1"}, {2, 1, "2"}};
    QTest::newRow("carriage return alone ends a line")
        << QList<int>{1, 1} << Cells{} << QStringLiteral("1\r2\r") << Cells{{1, 1, "1"}, {2, 1, "2"}};
    // Columns stop at 101: c, d and e all land in column 101, and e, written last, stays.
    QTest::newRow("five fields at column 99")
        << QList<int>{1, 99} << Cells{} << QStringLiteral("a\tb\tc\td\te\r\n")
        << Cells{{1, 99, "a"}, {1, 100, "b"}, {1, 101, "e"}};
    // Rows stop at 401: b1 and b2 go to row 401, then c1 overwrites (401,1) while b2 stays in
    // (401,2).
    QTest::newRow("three lines at row 400")
        << QList<int>{400, 1} << Cells{} << QStringLiteral("a1\ta2\r\nb1\tb2\r\nc1\r\n")
        << Cells{{400, 1, "a1"}, {400, 2, "a2"}, {401, 1, "c1"}, {401, 2, "b2"}};
}

void TestExchangeFormats::paste()
{
    QFETCH(QList<int>, start);
    QFETCH(Cells, before);
    QFETCH(QString, text);
    QFETCH(Cells, after);
    SheetCells sheet;
    fill(sheet, before);
    sheet.select(start[0], start[1], 1, 1); // the selection's extent plays no part
    exchange::pasteText(sheet, text, [](int) {});
    QCOMPARE(filledCells(sheet), sorted(after));
    // After pasting, the selection collapses to the start cell.
    QCOMPARE(sheet.selection(), (sheet::CellRect{start[0], start[1], start[0], start[1]}));
}

void TestExchangeFormats::pasteProgress_data()
{
    // The values reported for each text, in order.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("reported");
    const QString tabs = QStringLiteral("\t");
    // Each tab is one separator, and the end of the text one more.
    QTest::newRow("49") << tabs.repeated(48) + u'x' << QList<int>{};
    // The values fit the separator count over 100, rounded half to even: 50 gives 0.5, hence 0,
    // and 51 gives 1.
    QTest::newRow("50 rounds to even 0") << tabs.repeated(49) + u'x' << QList<int>{};
    QTest::newRow("51") << tabs.repeated(50) + u'x' << QList<int>{1};
    // 150 separators round to 2, so 1 and 2 are both reported; 250 also rounds to 2, so no 3
    // follows.
    QTest::newRow("150 rounds to even 2") << tabs.repeated(149) + u'x' << QList<int>{1, 2};
    QTest::newRow("250 rounds to even 2") << tabs.repeated(249) + u'x' << QList<int>{1, 2};

    QString area;
    // Each line has 99 tabs and, counting CR and LF one each, 101 separators; 400 lines make
    // 40400, plus the end of the text 40401, which gives 404, so every value from 1 to 404 is
    // reported once.
    const QString line = QStringLiteral("+12.345\t").repeated(99) + QStringLiteral("+12.345\r\n");
    area = line.repeated(400);
    QList<int> upTo404;
    for (int value = 1; value <= 404; ++value)
        upTo404 << value;
    QTest::newRow("whole data area") << area << upTo404;
}

void TestExchangeFormats::pasteProgress()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, reported);
    SheetCells sheet;
    sheet.select(1, 1, 1, 1);
    QList<int> values;
    // The start cell (1,1) leaves room, and the callback only records the values.
    exchange::pasteText(sheet, text, [&](int value) { values << value; });
    QCOMPARE(values, reported);
}

void TestExchangeFormats::saveText_data()
{
    QTest::addColumn<Cells>("cells");
    QTest::addColumn<QString>("firstLine");

    // Every other line of the file is empty too; saveText adds the 399 that follow the first.
    QTest::newRow("empty") << Cells{} << EmptyRowLine;
    QTest::newRow("example") << Cells{{1, 1, "1.5"}, {1, 2, "2"}}
                             << QStringLiteral("1.5,2,") + commas(98) + QStringLiteral("\r\n");
    QTest::newRow("last column") << Cells{{1, 100, "9"}} << commas(99) + QStringLiteral("9,\r\n");
    // A cell holding a comma is put in quotes, and a quote inside is doubled, as the next case
    // shows.
    QTest::newRow("comma quoted") << Cells{{1, 1, "1,5"}} << QStringLiteral("\"1,5\",") + commas(99) + "\r\n";
    QTest::newRow("quote doubled") << Cells{{1, 1, "say \"hi\""}}
                                   << QStringLiteral("\"say \"\"hi\"\"\",") + commas(99) + "\r\n";
    QTest::newRow("CR LF quoted") << Cells{{1, 1, "a\r\nb"}}
                                  << QStringLiteral("\"a\r\nb\",") + commas(99) + "\r\n";
    QTest::newRow("line feed quoted") << Cells{{1, 1, "a\nb"}}
                                      << QStringLiteral("\"a\nb\",") + commas(99) + "\r\n";
    // At the start of the file it would read as a byte order mark, and Open would drop it.
    QTest::newRow("leading U+FEFF quoted") << Cells{{1, 1, QStringLiteral("\uFEFFmark")}}
                                           << QStringLiteral("\"\uFEFFmark\",") + commas(99) + "\r\n";
    QTest::newRow("blanks and Japanese as they are")
        << Cells{{1, 1, " 1.5 "}, {1, 2, "日本語"}} << QStringLiteral(" 1.5 ,日本語,") + commas(98) + "\r\n";
    // Below the comma in the character table, and no separator.
    QTest::newRow("signs, tab and symbols as they are")
        << Cells{{1, 1, "+1.5"}, {1, 2, "a\tb"}, {1, 3, "#!*"}, {1, 4, "-2"}}
        << QStringLiteral("+1.5,a\tb,#!*,-2,") + commas(96) + "\r\n";
    QTest::newRow("character outside the BMP as it is, quoted with a comma")
        << Cells{{1, 1, QStringLiteral("\U0001D465")}, {1, 2, QStringLiteral("\U0001D465,")}}
        << QStringLiteral("\U0001D465,\"\U0001D465,\",") + commas(98) + "\r\n";
    QTest::newRow("Japanese with a quote") << Cells{{1, 1, "\"日本\""}}
                                           << QStringLiteral("\"\"\"日本\"\"\",") + commas(99) + "\r\n";
    // Each broken pair is written as converting the whole text at once writes it.
    const QString high(QChar(0xD835)), low(QChar(0xDC65));
    QTest::newRow("halves of a pair, apart and quoted")
        << Cells{{1, 1, high}, {1, 2, low}, {1, 3, high + u'"'}, {1, 4, u'x' + low}}
        << high + u',' + low + QStringLiteral(",\"") + high + QStringLiteral("\"\"\",x") + low + u','
               + commas(96) + "\r\n";
    // Used by the marked lines below: always, never, or as the U+FEFF case does, only at place 0,
    // where the mark would start the cell.
    const auto always = [](int) { return true; };
    const auto never = [](int) { return false; };
    // Comma, quote, CR, LF and CR LF are quoted wherever they sit; the other marks, including
    // units whose low byte equals a comma or a quote, are written as they are.
    for (const auto &[name, mark, quoted, written] :
         std::initializer_list<std::tuple<const char *, QString, std::function<bool(int)>, QString>>{
             {"comma", ",", always, ","},
             {"quote", "\"", always, "\"\""},
             {"CR", "\r", always, "\r"},
             {"LF", "\n", always, "\n"},
             {"CR LF", "\r\n", always, "\r\n"},
             {"U+007F", QString(QChar(0x7F)), never, {}},
             {"U+0080", QString(QChar(0x80)), never, {}},
             {"U+00FF", QString(QChar(0xFF)), never, {}},
             {"U+012C", QString(QChar(0x12C)), never, {}}, // a comma in its low byte
             {"U+7F22", QString(QChar(0x7F22)), never, {}}, // a quote in its low byte, 0x7F above it
             {"Japanese", QStringLiteral("日"), never, {}},
             {"U+FFFF", QString(QChar(0xFFFF)), never, {}},
             {"U+FEFF", QStringLiteral("\uFEFF"), [](int at) { return at == 0; }, QStringLiteral("\uFEFF")},
             {"high surrogate alone", QString(QChar(0xD835)), never, {}},
             {"low surrogate alone", QString(QChar(0xDC65)), never, {}},
             {"pair", QStringLiteral("\U0001D465"), never, {}},
         }) {
        // Each mark yields one row with its own cells and its expected first line.
        const MarkedLine marked = markedEverywhere(mark, quoted, written);
        QTest::addRow("%s at every place of cells of 1 to 17 units", name) << marked.cells << marked.line;
    }
    // Every ASCII character but the separators, in cells of every length up to two blocks and one.
    QString ascii;
    // Units 1 to 0x7F except the four that need quoting: 123 units, tab and 0x7F among them.
    for (char16_t ch = 1; ch < 0x80; ++ch)
        if (ch != u',' && ch != u'"' && ch != u'\r' && ch != u'\n')
            ascii += QChar(ch);
    Cells asciiCells;
    QString asciiLine;
    // Sizes 0 to 17 in columns 1 to 18, with from advancing by each size; the modulo by 106 keeps
    // every slice of up to 17 units inside the 123.
    for (int size = 0, from = 0; size <= 17; from += size++) {
        // The 18 cells plus 82 empty ones make up the 100 columns of the line.
        const QString text = ascii.mid(from % (ascii.size() - 17), size);
        asciiCells.append({1, size + 1, text});
        asciiLine += text + u',';
    }
    QTest::newRow("ASCII as it is, 0 to 17 units") << asciiCells << asciiLine + commas(82) + QStringLiteral("\r\n");
    // 1,048,576 units in one cell.
    const QString megabyte(1 << 20, u'7');
    QTest::newRow("cell longer than the room for a sheet of readings")
        << Cells{{1, 1, megabyte}, {1, 2, "1"}} << megabyte + QStringLiteral(",1,") + commas(98) + "\r\n";
}

void TestExchangeFormats::saveText()
{
    QFETCH(Cells, cells);
    QFETCH(QString, firstLine);
    SheetCells sheet;
    fill(sheet, cells);
    // A selection that is not a single cell, to show that saving collapses it.
    sheet.select(7, 8, 9, 9);
    // Row-major bytes are the UTF-8 of the first line followed by 399 empty lines.
    QCOMPARE(rowMajor(sheet), (firstLine + EmptyRowLine.repeated(399)).toUtf8());
    QCOMPARE(sheet.selection(), (sheet::CellRect{7, 8, 7, 8}));
}

void TestExchangeFormats::saveTextOfAFullSheet_data()
{
    QTest::addColumn<QString>("shape"); // every cell's text, %1 its row and %2 its column in two and three digits
    // Row 123, column 7 gives "+23.007", as long as the reading "+12.345".
    QTest::newRow("readings, the room they were given") << QStringLiteral("+%1.%2");
    QTest::newRow("longer readings, more room made line by line") << QStringLiteral("-%1.%2e-3");
    QTest::newRow("Japanese, more room made") << QStringLiteral("%1日本%2");
}

void TestExchangeFormats::saveTextOfAFullSheet()
{
    QFETCH(QString, shape);
    SheetCells sheet;
    QString expected;
    for (int row = 1; row <= 400; ++row) {
        for (int col = 1; col <= 100; ++col) {
            // row % 100 keeps the row part to two digits; the column gets three.
            const QString text = shape.arg(row % 100, 2, 10, QLatin1Char('0')).arg(col, 3, 10, QLatin1Char('0'));
            fill(sheet, {{row, col, text}});
            expected += text + u',';
        }
        expected += QStringLiteral("\r\n");
    }
    // Each cell is followed by a comma and each of the 400 rows by CR LF.
    QCOMPARE(rowMajor(sheet), expected.toUtf8());
}

void TestExchangeFormats::saveTextLeavesOutLabelsAndGuards()
{
    SheetCells sheet;
    // Row 0 and column 0 hold labels, row 401 and column 101 guard the area; none of these are
    // saved.
    fill(sheet, {{0, 5, "V 5"}, {5, 0, "H 5"}, {401, 3, "guard"}, {3, 101, "guard"}, {401, 101, "corner"}});
    QCOMPARE(rowMajor(sheet), EmptyRowLine.repeated(400).toUtf8());
    // Column-major saving leaves them out too: 100 lines of 400 empty cells.
    QCOMPARE(exchange::sheetFile(sheet, SheetLayout::ColumnMajor), EmptyColumnLine.repeated(100).toUtf8());
}

void TestExchangeFormats::saveTextReportsRows()
{
    SheetCells sheet;
    QList<int> lines;
    // The callback gets the number of each line as it is written.
    exchange::sheetFile(sheet, SheetLayout::RowMajor, [&](int line) { lines << line; });
    QCOMPARE(lines.size(), 400);
    QCOMPARE(lines.first(), 1);
    QCOMPARE(lines.last(), 400);
}

void TestExchangeFormats::items_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");

    // The comma after b starts one more item, which the line end closes empty.
    QTest::newRow("line") << QStringLiteral("a,b,\r\n") << QStringList{"a", "b", ""};
    QTest::newRow("empty text") << QString() << QStringList{};
    // Blanks are skipped only before an item; the blank after y is part of it.
    QTest::newRow("blanks before skipped, after kept") << QStringLiteral("  x, y ,\r\n") << QStringList{"x", "y ", ""};
    // The first line end closes an empty item; after the final line end the end of the text gives
    // no item.
    QTest::newRow("item at a line end is empty") << QStringLiteral("\r\na\r\n") << QStringList{"", "a"};
    QTest::newRow("quoted separators") << QStringLiteral("\"a,b\",\"c\r\nd\",\r\n")
                                       << QStringList{"a,b", "c\r\nd", ""};
    QTest::newRow("doubled quote") << QStringLiteral("\"say \"\"hi\"\"\",") << QStringList{"say \"hi\"", ""};
    QTest::newRow("blanks before a quote") << QStringLiteral("  \" a\",") << QStringList{" a", ""};
    QTest::newRow("quote inside a plain item") << QStringLiteral("a\"b,c") << QStringList{"a\"b", "c"};
    // The closing quote ends the item's text, and anything up to the next separator is dropped.
    QTest::newRow("text after a closing quote dropped") << QStringLiteral("\"q\" junk,x") << QStringList{"q", "x"};
    QTest::newRow("lone CR and LF end lines") << QStringLiteral("a\rb\nc") << QStringList{"a", "b", "c"};
    QTest::newRow("empty item after a last comma") << QStringLiteral("a,") << QStringList{"a", ""};
    // Without a closing quote, the comma and everything after it belong to the item.
    QTest::newRow("unclosed quote runs to the end") << QStringLiteral("\"open,") << QStringList{"open,"};
    // Blanks after the last line end make no item, unlike the comma-ended case above.
    QTest::newRow("blanks after the last line") << QStringLiteral("a\r\n   ") << QStringList{"a"};
    QTest::newRow("repeats, the last after a line end") << QStringLiteral("+1.5,+1.5,+1.5\r\n+1.5,")
                                                         << QStringList{"+1.5", "+1.5", "+1.5", "+1.5", ""};
    // The second item is the first plus one more unit, the third ends at a lone CR and a comma
    // follows at once, giving an empty item.
    QTest::newRow("a repeat's text going on") << QStringLiteral("abcd,abcde,abcde\r,abcd\r\nabcd")
                                             << QStringList{"abcd", "abcde", "abcde", "", "abcd", "abcd"};
    // A quoted 5 amid plain ones, an empty item and a longer 55 between repeats.
    QTest::newRow("repeated items, one quoted between")
        << QStringLiteral("5,5,\"5\",5,,5,55,5") << QStringList{"5", "5", "5", "5", "", "5", "55", "5"};
}

void TestExchangeFormats::items()
{
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    // next() reads every item as text, whatever form it takes.
    exchange::ItemReader reader(text);
    QStringList read;
    while (const std::optional<QString> item = reader.next())
        read << *item;
    QCOMPARE(read, items);

    // Read again, taking a plain item again wherever nextRepeats() finds it.
    exchange::ItemReader again(text);
    QStringList reread;
    std::optional<QStringView> plain;
    // nextRepeats is tried only right after a plain item; when nextPlain finds none, next() reads
    // the item instead, and only when both give nothing is the text done.
    for (;;) {
        if (plain && again.nextRepeats(*plain)) {
            reread << plain->toString();
            continue;
        }
        // Resetting plain here means that after a quoted item nothing is compared with an earlier
        // plain one.
        plain = again.nextPlain();
        const std::optional<QString> item = plain ? plain->toString() : again.next();
        if (!item)
            break;
        reread << *item;
    }
    QCOMPARE(reread, items);
}

void TestExchangeFormats::columnTextRoundTrip()
{
    const Cells texts{{1, 1, "1.5"},         {2, 1, "1,5"},      {400, 1, "last row"}, {1, 2, "say \"hi\""},
                      {5, 50, "two\r\nlines"}, {6, 50, "lf\nonly"}, {7, 50, "cr\ronly"},  {399, 99, "日本語"},
                      {400, 100, "end "},      {200, 3, "\""},     {201, 3, ","},        {8, 8, "   lead"}};
    SheetCells saved;
    fill(saved, texts);
    // The cursor is set to (3,4) to show that saving the column-major file does not move it.
    saved.select(3, 4, 3, 4);
    const QString text = QString::fromUtf8(exchange::sheetFile(saved, SheetLayout::ColumnMajor));
    QCOMPARE(saved.row(), 3);
    QCOMPARE(saved.col(), 4);

    SheetCells opened;
    // A label and a guard that Open must leave alone, and a selection it must not move.
    fill(opened, {{0, 1, "V 1"}, {401, 1, "guard"}});
    opened.select(9, 9, 9, 9);
    // The saved file gives each column 401 items, which is what loadColumnMajorText needs to
    // succeed.
    QVERIFY(exchange::loadColumnMajorText(opened, text));
    Cells expected{{0, 1, "V 1"}, {401, 1, "guard"}};
    for (Cell cell : texts) {
        cell.text.remove(QRegularExpression(QStringLiteral("^ +"))); // blanks before an item are skipped
        expected << cell;
    }
    QCOMPARE(filledCells(opened), sorted(expected));
    // Opening leaves the selection where it was.
    QCOMPARE(opened.selection(), (sheet::CellRect{9, 9, 9, 9}));
}

void TestExchangeFormats::columnFileRoundTrip_data()
{
    QTest::addColumn<Cells>("cells");
    QTest::newRow("empty sheet") << Cells{};
    Cells steady;
    // Runs of 50 rows alternate between two readings, so repeats start and stop down the column.
    for (int row = 1; row <= 400; ++row)
        steady.append({row, 1, row % 100 < 50 ? "+12.345" : "+12.346"});
    QTest::newRow("a steady reading down a column") << steady;
    QTest::newRow("repeats apart, quoted and in other columns")
        << Cells{{1, 1, "1,5"}, {2, 1, "1,5"}, {3, 1, "x"}, {4, 1, "\"x\""}, {5, 1, "x"}, {400, 1, "x"},
                 {1, 2, "x"},   {2, 2, "日本"}, {3, 2, "日本"}, {4, 2, "\r\n"}, {5, 2, "\r\n"}};
    Cells longer;
    // row * 1000003 reaches 400,001,200 for row 400, which fits in an int.
    for (int col = 1; col <= 100; ++col)
        for (int row = 1; row <= 400; ++row)
            longer.append({row, col, QStringLiteral("%1.%2").arg(row * 1000003).arg(col, 4, 10, QLatin1Char('0'))});
    QTest::newRow("every cell longer than a reading") << longer;
}

// Open then the New's save give back the very bytes of the file opened.
void TestExchangeFormats::columnFileRoundTrip()
{
    QFETCH(Cells, cells);
    SheetCells saved;
    fill(saved, cells);
    // Cells are filled in row-major order and read back in row-major order too, so the original
    // list is compared after sorting.
    const QByteArray file = exchange::sheetFile(saved, SheetLayout::ColumnMajor);

    SheetCells opened;
    // The file's bytes are decoded from UTF-8 before loading, as Open gets them.
    QVERIFY(exchange::loadColumnMajorText(opened, QString::fromUtf8(file)));
    // Saving the opened sheet gives back the very same bytes.
    QCOMPARE(exchange::sheetFile(opened, SheetLayout::ColumnMajor), file);
    QCOMPARE(filledCells(opened), sorted(cells));
}

void TestExchangeFormats::openNeedsEveryItem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("loads");
    // 400 items ended by commas and a CR LF, so a line holds 401 items; 100 of them, 40100 items,
    // fill the sheet.
    const QString full = QStringLiteral("x,").repeated(400) + QStringLiteral("\r\n");
    QTest::newRow("empty file") << QString() << false;
    // Only 99 × 401 items, so loading fails.
    QTest::newRow("99 lines") << full.repeated(99) << false;
    // The last line has 400 items and no final empty one: 40099 in all, one short.
    QTest::newRow("last item missing") << full.repeated(99) + QStringLiteral("x,").repeated(399) + u'x' << false;
    // Without the final CR LF, the text still ends after a comma, which gives the last empty item.
    QTest::newRow("no final line end") << full.repeated(100).chopped(2) << true;
    QTest::newRow("further lines") << full.repeated(100) + QStringLiteral("y,y,\r\nz\r\n") << true;
    // The quoted comma counts as one item, and the line ends after x with no comma, so it holds
    // 400 items.
    QTest::newRow("a quoted comma, one item short")
        << full.repeated(99) + QStringLiteral("\",\",") + QStringLiteral("x,").repeated(398) + QStringLiteral("x\r\n")
        << false;
    QTest::newRow("a quoted comma, every item")
        << full.repeated(99) + QStringLiteral("\",\",") + QStringLiteral("x,").repeated(399) + QStringLiteral("\r\n")
        << true;
    // Each line holds 400 items, 40000 in all.
    QTest::newRow("lines one item short, CR LF once")
        << (QStringLiteral("x,").repeated(399) + QStringLiteral("x\r\n")).repeated(100) << false;
    // A lone CR ends the last line just as CR LF does.
    QTest::newRow("a lone CR last") << full.repeated(99) + full.chopped(1) << true;
}

void TestExchangeFormats::openNeedsEveryItem()
{
    QFETCH(QString, text);
    QFETCH(bool, loads);
    SheetCells sheet;
    // The two corner cells show whether the load touched the sheet: a failed load leaves both
    // "old", a successful one puts x in both.
    fill(sheet, {{1, 1, "old"}, {400, 100, "old"}});
    QCOMPARE(exchange::loadColumnMajorText(sheet, text), loads);
    QCOMPARE(sheet.cell(1, 1), loads ? QStringLiteral("x") : QStringLiteral("old"));
    QCOMPARE(sheet.cell(400, 100), loads ? QStringLiteral("x") : QStringLiteral("old"));
}

void TestExchangeFormats::openPlacesTheReadersItems_data()
{
    QTest::addColumn<QString>("text");
    // Every item is Steady, so each column is one long run of the same reading.
    const auto steady = [](int, int) { return Steady; };
    QTest::newRow("steady reading") << columnText(steady);
    QTest::newRow("every item different") << columnText([](int col, int row) { return QString::number(col * 1000 + row); });
    // The reading switches sign every three rows, so runs break at their first unit.
    QTest::newRow("readings apart in their first character")
        << columnText([](int, int row) { return row / 3 % 2 ? Steady : QStringLiteral("-12.345"); });
    QTest::newRow("quoted item amid steady ones")
        << columnText([](int col, int row) { return col == 50 && row == 200 ? u'"' + Steady + u'"' : Steady; });
    QTest::newRow("quoted separators and doubled quotes")
        << columnText([](int, int row) { return row % 9 ? Steady : QStringLiteral("\"a,\r\n\"\"b\""); });
    QTest::newRow("quote inside a plain item")
        << columnText([](int, int row) { return row == 7 ? QStringLiteral("a\"b") : QStringLiteral("a"); });
    QTest::newRow("blanks before and after items")
        << columnText([](int, int row) { return row % 3 ? QStringLiteral("5") : QStringLiteral("  5 "); });
    // Every fifth row is empty and the other rows switch between 0 and 1 every seven rows.
    QTest::newRow("runs broken, empty items between")
        << columnText([](int, int row) { return row % 5 == 0 ? QString() : QString::number(row / 7 % 2); });
    QTest::newRow("non-ASCII readings")
        << columnText([](int, int row) { return row < 300 ? QStringLiteral("日本") : QStringLiteral("日本語"); });
    // Every tenth item carries its own CR LF, which gives those lines an extra empty item and
    // shifts the items after them.
    QTest::newRow("a repeat ended by a line end")
        << columnText([](int, int row) { return row % 10 ? Steady : Steady + QStringLiteral("\r\n"); });
    // The line end is one of the listed separators, so each line still yields 401 items.
    QTest::newRow("lone CR line ends") << columnText(steady, QStringLiteral("\r"));
    QTest::newRow("LF line ends") << columnText(steady, QStringLiteral("\n"));
    // A comma for a line end also closes an empty item, so a line still yields 401 items.
    QTest::newRow("commas for line ends") << columnText(steady, QStringLiteral(","));
    // The 401st item of each line is the quoted q.
    QTest::newRow("quoted last item of a line") << columnText(steady, QStringLiteral("\"q\"\r\n"));
    // Items after the last line, one with an unclosed quote, are never placed.
    QTest::newRow("items after the sheet") << columnText(steady) + QStringLiteral("junk,\"unclosed");
}

// Open puts the item reader's items in place, 401 to a column, whatever way it reads them.
void TestExchangeFormats::openPlacesTheReadersItems()
{
    QFETCH(QString, text);
    QStringList items;
    // The reader's own items are the expected values, so the test checks placement, not parsing.
    exchange::ItemReader reader(text);
    while (const std::optional<QString> item = reader.next())
        items << *item;
    SheetCells opened;
    fill(opened, {{1, 1, "old"}, {400, 100, "old"}});
    // Item k of the reader goes to column k / 401 + 1 and row k % 401 + 1; for example (1,2) gets
    // item 401.
    QVERIFY(exchange::loadColumnMajorText(opened, text));
    for (int col = 1; col <= 100; ++col)
        for (int row = 1; row <= 400; ++row)
            if (opened.cell(row, col) != items.at((col - 1) * 401 + row - 1))
                QFAIL(qPrintable(QStringLiteral("cell %1,%2: %3 for %4")
                                     .arg(row)
                                     .arg(col)
                                     .arg(opened.cell(row, col), items.at((col - 1) * 401 + row - 1))));
}

// The cells of a steady reading share one string, and each still holds its own share of it.
void TestExchangeFormats::openedSteadyCellsStandAlone()
{
    SheetCells cells;
    QVERIFY(exchange::loadColumnMajorText(cells, columnText([](int, int) { return Steady; })));
    // A copy taken from the cell; being not detached shows that its text is still shared with the
    // sheet.
    QString kept = cells.cell(200, 50);
    QVERIFY(!kept.isDetached());
    // Writing (199,50) must leave (200,50), which shared its text, unchanged.
    cells.setRow(199);
    cells.setCol(50);
    cells.setText(QStringLiteral("other"));
    QCOMPARE(cells.cell(200, 50), Steady);
    // Opened again over itself: the old cells' shares go as the new ones come.
    QVERIFY(exchange::loadColumnMajorText(cells, columnText([](int, int) { return Steady; })));
    // The new load has placed Steady again where "other" was written.
    QCOMPARE(cells.cell(199, 50), Steady);
    // Emptying the data area drops the sheet's shares, which leaves kept as the only holder.
    exchange::emptyDataArea(cells);
    QVERIFY(kept.isDetached()); // the last share: none lost, none left over
    QCOMPARE(kept, Steady);
    kept[0] = u'-';
    QCOMPARE(kept, QStringLiteral("-12.345"));
}

// A row-major file read as items 401 to a column: each 100-cell line fills
// 100 rows, its final empty item one more.
void TestExchangeFormats::openOfSaveTextScramblesPlacement()
{
    // Each cell's text names its row and column, so wherever an item lands shows which cell it
    // came from.
    SheetCells saved;
    for (int row = 1; row <= 400; ++row)
        for (int col = 1; col <= 100; ++col)
            fill(saved, {{row, col, QStringLiteral("r%1c%2").arg(row).arg(col)}});
    SheetCells opened;
    // The row-major file gives 101 items per line, 40400 in all, enough for the 40100 that loading
    // needs.
    QVERIFY(exchange::loadColumnMajorText(opened, QString::fromUtf8(rowMajor(saved))));
    const auto at = [&](int row, int col) { return opened.cell(row, col); };
    QCOMPARE(at(1, 1), QStringLiteral("r1c1"));
    QCOMPARE(at(100, 1), QStringLiteral("r1c100"));
    QCOMPARE(at(101, 1), QString());
    QCOMPARE(at(102, 1), QStringLiteral("r2c1"));
    QCOMPARE(at(202, 1), QString());
    QCOMPARE(at(303, 1), QString());
    QCOMPARE(at(304, 1), QStringLiteral("r4c1"));
    QCOMPARE(at(400, 1), QStringLiteral("r4c97"));
    // Item 401 starts column 2.
    QCOMPARE(at(1, 2), QStringLiteral("r4c99"));
    QCOMPARE(at(2, 2), QStringLiteral("r4c100"));
    QCOMPARE(at(3, 2), QString());
    QCOMPARE(at(400, 100), QStringLiteral("r398c2"));
}

// Builds main without a QApplication; the moc output is included because Q_OBJECT is declared in
// this file.
QTEST_APPLESS_MAIN(TestExchangeFormats)
#include "tst_exchangeformats.moc"
