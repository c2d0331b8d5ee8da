/*
 * Moves the sheet's current cell one step after a reading, and clamps the count box's text.
 * advanceCell parses the anchor and the count. It then steps along the current line, or wraps to
 * the next column or row at the anchor. limitedCount stands apart: it only compares a parsed count
 * with the last data row or column.
 */
#include "link/core/CellAdvance.h"

#include "platform/core/TextForms.h"
#include "sheet/core/SheetCells.h"

#include <cmath>

namespace link {

namespace {
int lastDataLine(Direction direction)
{
    // Longitudinal blocks run down rows, so their limit is the last data row; lateral blocks run
    // along columns.
    return direction == Direction::Longitudinal ? sheet::LastDataRow : sheet::LastDataCol;
}
} // namespace

Advance advanceCell(sheet::SheetCells &cells, Direction direction, const QString &anchorText,
                    const QString &countText)
{
    const bool longitudinal = direction == Direction::Longitudinal;
    const int position = longitudinal ? cells.row() : cells.col();
    const auto anchor = textforms::toInt32(anchorText);
    const auto count = textforms::toInt32(countText);
    if (!anchor || !count)
        return Advance::Refused;
    try {
        // 64 bits: anchor + count stays exact where 32 bits would overflow.
        if (qint64(position) + 1 >= qint64(*anchor) + *count || position >= lastDataLine(direction)) {
            if (longitudinal) {
                cells.setCol(cells.col() + 1);
                cells.setRow(*anchor);
            } else {
                cells.setRow(cells.row() + 1);
                cells.setCol(*anchor);
            }
        } else if (longitudinal) {
            cells.setRow(position + 1);
        } else {
            cells.setCol(position + 1);
        }
    } catch (const sheet::RangeError &) {
        return Advance::Refused;
    }
    // Checked after the move: landing on either the guard row or the guard column gives IntoGuard.
    return cells.row() == sheet::GuardRow || cells.col() == sheet::GuardCol ? Advance::IntoGuard : Advance::Moved;
}

std::optional<QString> limitedCount(const QString &countText, Direction direction)
{
    const auto count = textforms::parseNumber(countText);
    const int limit = lastDataLine(direction);
    // floor makes 400.9 count as 400, so it stays within a limit of 400; unparsable text also
    // gives nullopt.
    if (!count || std::floor(*count) <= limit)
        return std::nullopt;
    return QString::number(limit);
}

} // namespace link
