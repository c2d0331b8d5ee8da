// Any text pasted anywhere stays inside the sheet and leaves the cursor where
// it began; copying back the range it covered gives a text that pastes to the
// same cells. Input: the start row and column (a byte each), then the text.

#include "Fuzz.h"

#include "exchange/core/ClipboardText.h"
#include "sheet/core/SheetCells.h"

#include <algorithm>

namespace {
using sheet::Cols;
using sheet::Rows;

struct Pasted {
    int lastRow, lastCol;
};

Pasted paste(sheet::SheetCells &cells, int row, int col, const QString &text)
{
    Pasted covered{row, col};
    cells.setRow(row);
    cells.setCol(col);
    cells.setCellObserver([&](const sheet::CellRect &changed) {
        require(changed.top >= row && changed.left >= col, "paste writes right of and below its start");
        covered.lastRow = std::max(covered.lastRow, changed.bottom);
        covered.lastCol = std::max(covered.lastCol, changed.right);
    });
    int lastProgress = 0;
    exchange::pasteText(cells, text, [&](int value) {
        require(value >= lastProgress, "progress never goes back");
        lastProgress = value;
    });
    cells.setCellObserver(nullptr);
    require(cells.row() == row && cells.col() == col, "the cursor ends on the start cell");
    return covered;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int row = 1 + data[0] % sheet::LastDataRow;
    const int col = 1 + data[1] % sheet::LastDataCol;
    const QString text = QString::fromUtf8(bytesOf(data + 2, size - 2));

    sheet::SheetCells first;
    const Pasted covered = paste(first, row, col, text);

    first.select(row, col, covered.lastRow, covered.lastCol);
    const QString copied = exchange::takeRange(first, exchange::RangeTake::Copy, [](int) {});
    sheet::SheetCells second;
    paste(second, row, col, copied);
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c)
            require(first.cell(r, c) == second.cell(r, c), "a copied paste pastes the same");
    return 0;
}
