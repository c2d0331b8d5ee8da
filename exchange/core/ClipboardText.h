#pragma once
// The clipboard text: a range's cells, a tab between neighbours, CR LF after
// every row. Copy and Cut write it; Paste spreads it (or any plain text) over
// the sheet from the cursor cell.

#include "exchange/core/SheetWalk.h"

#include <QString>
#include <QStringView>

namespace exchange {

enum class RangeTake { Copy, Cut };

// The clipboard text of the selected range; Cut empties the range on the way.
// Reports each finished row's index; the cursor ends on the range's first cell.
QString takeRange(sheet::SheetCells &cells, RangeTake take, const ProgressReport &rowDone);

// Writes the text's fields from the cursor cell on: a tab moves one column
// right, a line end (CR LF, CR or LF) one row down and back to the start
// column; the cursor stops in the guard column and row. A last field without
// a line end is written too. Reports the separators met, in hundreds rounded
// halves to even; the cursor ends on the start cell.
void pasteText(sheet::SheetCells &cells, const QString &text, const ProgressReport &progress);

} // namespace exchange
