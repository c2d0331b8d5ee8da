#pragma once
// The sheet's data area as text files. Row-major (Save): 400 lines of 100
// cells; column-major (New and Open): 100 lines of 400 cells. Every cell is
// followed by a comma and every line by CR LF. A cell holding a comma, a
// double quote or a line-end character, or starting with U+FEFF, is written in
// double quotes, inner quotes doubled; all others are written exactly as they are.

#include "exchange/core/SheetWalk.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace exchange {

enum class SheetLayout { RowMajor, ColumnMajor };

// The file in UTF-8 without a byte order mark. Reports each finished line's
// number when lineDone is set; the cursor ends where it was.
QByteArray sheetFile(sheet::SheetCells &cells, SheetLayout layout, const ProgressReport &lineDone = {});

// Empties every cell of the data area; the cursor ends where it was.
void emptyDataArea(sheet::SheetCells &cells);

// Fills the data area column by column from the items of a column-major text,
// each line's last (empty) item dropped, and leaves the cursor where it was.
// A text that ends before 100 x 401 items changes nothing and gives false;
// anything after them is ignored.
bool loadColumnMajorText(sheet::SheetCells &cells, QStringView text);

} // namespace exchange
