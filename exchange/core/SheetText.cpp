#include "exchange/core/SheetText.h"

#include "exchange/core/ItemReader.h"

#include <algorithm>
#include <vector>

namespace exchange {

using sheet::LastDataCol;
using sheet::LastDataRow;
using sheet::SheetCells;

namespace {

constexpr int ItemsPerColumnLine = LastDataRow + 1; // the 400 cells and the empty item after the last comma

// Calls visit(row, col) at every cell of the data area, line by line in the
// layout's order, and lineDone(line) after every line.
template <typename Visit, typename LineDone>
void forEachDataCell(SheetLayout layout, Visit visit, LineDone lineDone)
{
    const bool byRow = layout == SheetLayout::RowMajor;
    const int lines = byRow ? LastDataRow : LastDataCol;
    const int cellsPerLine = byRow ? LastDataCol : LastDataRow;
    for (int line = 1; line <= lines; ++line) {
        for (int cell = 1; cell <= cellsPerLine; ++cell)
            byRow ? visit(line, cell) : visit(cell, line);
        lineDone(line);
    }
}

bool needsQuotes(QStringView cell)
{
    // A leading U+FEFF at the start of a file would be read back as a byte order mark and dropped.
    if (cell.startsWith(QChar(0xFEFF)))
        return true;
    for (const QChar qch : cell) {
        const char16_t ch = qch.unicode();
        if (ch <= u',' && (ch == u',' || ch == u'"' || ch == u'\r' || ch == u'\n'))
            return true;
    }
    return false;
}

// Writes the cell's item and its comma at out; the end of what it wrote. The
// room it needs is at most twice the cell and three characters more.
QChar *writeItem(QChar *out, const QString &cell)
{
    if (needsQuotes(cell)) {
        *out++ = u'"';
        for (const QChar ch : cell) {
            if (ch == u'"')
                *out++ = u'"';
            *out++ = ch;
        }
        *out++ = u'"';
    } else {
        out = std::copy(cell.cbegin(), cell.cend(), out);
    }
    *out++ = u',';
    return out;
}

} // namespace

QString sheetText(SheetCells &cells, SheetLayout layout, const ProgressReport &lineDone)
{
    const CursorReturn back(cells);
    qsizetype room = 0;
    forEachDataCell(
        layout, [&](int row, int col) { room += 2 * cells.cell(row, col).size() + 3; }, [&](int) { room += 2; });
    QString text(room, Qt::Uninitialized);
    QChar *const start = text.data();
    QChar *out = start;
    forEachDataCell(
        layout, [&](int row, int col) { out = writeItem(out, cells.cell(row, col)); },
        [&](int line) {
            *out++ = u'\r';
            *out++ = u'\n';
            if (lineDone)
                lineDone(line);
        });
    text.truncate(out - start);
    return text;
}

void emptyDataArea(SheetCells &cells)
{
    const CursorReturn back(cells);
    forEachDataCell(
        SheetLayout::ColumnMajor, [&](int row, int col) { cells.setTextAt(row, col, QString()); }, [](int) {});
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
    auto item = items.begin();
    forEachDataCell(
        SheetLayout::ColumnMajor, [&](int row, int col) { cells.setTextAt(row, col, std::move(*item++)); },
        [](int) {});
    return true;
}

} // namespace exchange
