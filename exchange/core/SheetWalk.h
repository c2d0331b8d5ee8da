#pragma once
// What the exchange walks over the sheet share: progress reports and the
// cursor going back to where the walk began.

#include "sheet/core/SheetCells.h"

#include <functional>

namespace exchange {

// Called with the walk's progress value each time it changes.
using ProgressReport = std::function<void(int value)>;

// Puts the cursor back on a cell when the walk ends, the selection collapsed onto it.
class CursorReturn {
public:
    explicit CursorReturn(sheet::SheetCells &cells) : CursorReturn(cells, cells.row(), cells.col()) {}
    CursorReturn(sheet::SheetCells &cells, int row, int col) : m_cells(cells), m_row(row), m_col(col) {}
    ~CursorReturn()
    {
        m_cells.setCol(m_col);
        m_cells.setRow(m_row);
    }
    CursorReturn(const CursorReturn &) = delete;
    CursorReturn &operator=(const CursorReturn &) = delete;

private:
    sheet::SheetCells &m_cells;
    int m_row, m_col;
};

// Typical cell text length ("+12.345"), for reserving text capacity up front.
constexpr int TypicalCellLength = 7;

} // namespace exchange
