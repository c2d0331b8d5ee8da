// A sheet written as a file and read back gives the same cells: the column-major
// file of New and Open through the program's own loader, the row-major file of
// Save through the item reader. Cells come from the input's text, split at
// U+001F; a cell written without quotes loses its leading blanks, as the file
// format has it. Any input, read as a file itself, ends without a fault.

#include "Fuzz.h"

#include "exchange/core/ItemReader.h"
#include "exchange/core/SheetText.h"
#include "sheet/core/SheetCells.h"

#include <QStringList>

namespace {
using sheet::LastDataCol;
using sheet::LastDataRow;

bool quoted(const QString &cell)
{
    for (QChar ch : cell)
        if (ch == u',' || ch == u'"' || ch == u'\r' || ch == u'\n')
            return true;
    return false;
}

QString readBack(const QString &cell)
{
    if (quoted(cell))
        return cell;
    qsizetype blanks = 0;
    while (blanks < cell.size() && cell[blanks] == u' ')
        ++blanks;
    return cell.mid(blanks);
}

// The fields go into the data area from (1,1) on, row by row.
void fill(sheet::SheetCells &cells, const QStringList &fields)
{
    for (int i = 0; i < fields.size() && i < LastDataRow * LastDataCol; ++i) {
        cells.setRow(1 + i / LastDataCol);
        cells.setCol(1 + i % LastDataCol);
        cells.setText(fields.at(i));
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(bytesOf(data, size));

    exchange::ItemReader anyFile(text);
    qsizetype items = 0;
    while (anyFile.next())
        require(++items <= text.size() + 1, "every item takes a character from the file");

    sheet::SheetCells written;
    fill(written, text.split(QChar(0x1f)));

    sheet::SheetCells opened;
    require(exchange::loadColumnMajorText(
                opened, QString::fromUtf8(exchange::sheetFile(written, exchange::SheetLayout::ColumnMajor))),
            "a written column-major file loads");
    for (int row = 1; row <= LastDataRow; ++row)
        for (int col = 1; col <= LastDataCol; ++col)
            require(opened.cell(row, col) == readBack(written.cell(row, col)), "New's file opens to the same cells");

    const QString saved = QString::fromUtf8(exchange::sheetFile(written, exchange::SheetLayout::RowMajor));
    exchange::ItemReader savedFile(saved);
    for (int row = 1; row <= LastDataRow; ++row) {
        for (int col = 1; col <= LastDataCol; ++col) {
            const auto item = savedFile.next();
            require(item && *item == readBack(written.cell(row, col)), "Save's file reads back to the same cells");
        }
        const auto lineEnd = savedFile.next();
        require(lineEnd && lineEnd->isEmpty(), "every line of Save's file ends in a comma");
    }
    require(!savedFile.next(), "Save's file holds 400 lines");
    return 0;
}
