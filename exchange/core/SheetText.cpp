#include "exchange/core/SheetText.h"

#include "exchange/core/ItemReader.h"

#include <vector>

namespace exchange {

using sheet::LastDataCol;
using sheet::LastDataRow;
using sheet::SheetCells;

namespace {

constexpr int ItemsPerColumnLine = LastDataRow + 1; // the 400 cells and the empty item after the last comma

// Moves the cursor over the data area line by line in the layout's order:
// visitCell() at every cell, lineDone(line) after every line.
template <typename VisitCell, typename LineDone>
void walkDataArea(SheetCells &cells, SheetLayout layout, VisitCell visitCell, LineDone lineDone)
{
    const bool byRow = layout == SheetLayout::RowMajor;
    const int lines = byRow ? LastDataRow : LastDataCol;
    const int cellsPerLine = byRow ? LastDataCol : LastDataRow;
    for (int line = 1; line <= lines; ++line) {
        byRow ? cells.setRow(line) : cells.setCol(line);
        for (int cell = 1; cell <= cellsPerLine; ++cell) {
            byRow ? cells.setCol(cell) : cells.setRow(cell);
            visitCell();
        }
        lineDone(line);
    }
}

bool needsQuotes(QStringView cell)
{
    // A leading U+FEFF at the start of a file would be read back as a byte order mark and dropped.
    if (cell.startsWith(QChar(0xFEFF)))
        return true;
    for (QChar ch : cell)
        if (ch == u',' || ch == u'"' || ch == u'\r' || ch == u'\n')
            return true;
    return false;
}

void appendItem(QString &text, const QString &cell)
{
    if (needsQuotes(cell)) {
        text += u'"';
        for (QChar ch : cell) {
            if (ch == u'"')
                text += u'"';
            text += ch;
        }
        text += u'"';
    } else {
        text += cell;
    }
    text += u',';
}

} // namespace

QString sheetText(SheetCells &cells, SheetLayout layout, const ProgressReport &lineDone)
{
    const CursorReturn back(cells);
    QString text;
    text.reserve(LastDataRow * LastDataCol * (TypicalCellLength + 1) + LastDataRow * 2);
    walkDataArea(
        cells, layout, [&] { appendItem(text, cells.text()); },
        [&](int line) {
            text += u"\r\n";
            if (lineDone)
                lineDone(line);
        });
    return text;
}

void emptyDataArea(SheetCells &cells)
{
    const CursorReturn back(cells);
    walkDataArea(
        cells, SheetLayout::ColumnMajor, [&] { cells.setText(QString()); }, [](int) {});
}

bool loadColumnMajorText(SheetCells &cells, QStringView text)
{
    ItemReader reader(text);
    std::vector<QString> items;
    items.reserve(std::size_t(LastDataRow) * LastDataCol);
    for (int col = 1; col <= LastDataCol; ++col) {
        for (int item = 1; item <= ItemsPerColumnLine; ++item) {
            std::optional<QString> next = reader.next();
            if (!next)
                return false;
            if (item <= LastDataRow)
                items.push_back(std::move(*next));
        }
    }
    const CursorReturn back(cells);
    auto item = items.cbegin();
    walkDataArea(
        cells, SheetLayout::ColumnMajor, [&] { cells.setText(*item++); }, [](int) {});
    return true;
}

} // namespace exchange
