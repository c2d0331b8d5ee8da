#pragma once
// The move of the current cell after each reading, so that readings fill
// blocks: down a column from the anchor row for count rows, then the next
// column; or along a row from the anchor column, then the next row.

#include <QString>
#include <optional>

namespace sheet {
class SheetCells;
}

namespace link {

enum class Direction { Longitudinal, Lateral };

enum class Advance {
    Moved,
    IntoGuard, // moved onto the guard row or column, whose cells are hardly seen and never saved
    Refused,   // a count or anchor that is no 32-bit integer (no move), or a wrap past the sheet (no reset)
};

// anchorText is the anchor row for the longitudinal direction, the anchor column
// for the lateral one. Counts and anchors are read halves to even.
Advance advanceCell(sheet::SheetCells &cells, Direction direction, const QString &anchorText,
                    const QString &countText);

// The count box's rule: a count above 400 rows (longitudinal) or 100 columns
// (lateral) gives the limit's text; any other text is left as it is (nullopt).
std::optional<QString> limitedCount(const QString &countText, Direction direction);

} // namespace link
