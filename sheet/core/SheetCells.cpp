/*
 * Holds the sheet's texts and a selection given by the current cell (m_row, m_col) and the far
 * corner (m_rowSel, m_colSel). The full Rows by Cols text array is allocated only when a data
 * cell, with row and column both above 0, is first placed; until then header texts sit in two
 * label vectors. Selection moves and text writes are reported to at most one cell observer and one
 * selection observer, each set once.
 */
#include "sheet/core/SheetCells.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace sheet {

const QString SheetCells::s_unwritten;

SheetCells::SheetCells() : m_rowLabels(std::size_t(Rows)), m_colLabels(std::size_t(Cols)) {}

QString *SheetCells::madeCells()
{
    if (!m_cells) {
        m_cells = std::make_unique<QString[]>(std::size_t(Rows) * Cols);
        for (int row = 0; row < Rows; ++row)
            m_cells[index(row, 0)] = std::move(m_rowLabels[std::size_t(row)]);
        // Starts at column 1 because the corner came from m_rowLabels[0], which
        // placeBeforeCellsMade also uses for (0, 0) by testing the column first.
        for (int col = 1; col < Cols; ++col)
            m_cells[index(0, col)] = std::move(m_colLabels[std::size_t(col)]);
        // After the move the header texts live only in m_cells.
        m_rowLabels = {};
        m_colLabels = {};
    }
    return m_cells.get();
}

// Example: (0, 5) goes to m_colLabels[5], while (3, 4) forces the full array.
QString &SheetCells::placeBeforeCellsMade(int row, int col)
{
    if (col == 0)
        return m_rowLabels[std::size_t(row)];
    if (row == 0)
        return m_colLabels[std::size_t(col)];
    return madeCells()[index(row, col)];
}

void SheetCells::setRow(int row)
{
    if (row < 0 || row >= Rows)
        throw RangeError("row " + std::to_string(row) + " is outside the sheet");
    // Moves the far corner too, collapsing the selection to one cell; an out-of-range row throws
    // before any state changes.
    moveTo(row, m_col, row, m_col);
}

void SheetCells::setCol(int col)
{
    if (col < 0 || col >= Cols)
        throw RangeError("column " + std::to_string(col) + " is outside the sheet");
    moveTo(m_row, col, m_row, col);
}

void SheetCells::select(int row, int col, int rowSel, int colSel)
{
    // All four values are checked before moving, so a bad one leaves the selection untouched.
    for (int r : {row, rowSel})
        if (r < 0 || r >= Rows)
            throw RangeError("row " + std::to_string(r) + " is outside the sheet");
    for (int c : {col, colSel})
        if (c < 0 || c >= Cols)
            throw RangeError("column " + std::to_string(c) + " is outside the sheet");
    moveTo(row, col, rowSel, colSel);
}

void SheetCells::moveTo(int row, int col, int rowSel, int colSel)
{
    const CellRect before = selection();
    m_row = row;
    m_col = col;
    m_rowSel = rowSel;
    m_colSel = colSel;
    // The observer gets the old and new rectangles and is called even when they are equal.
    if (m_selectionChanged)
        m_selectionChanged(before, selection());
}

void SheetCells::setText(const QString &text)
{
    place(m_row, m_col) = text;
    if (m_cellsChanged)
        m_cellsChanged({m_row, m_col, m_row, m_col});
}

namespace {
template <typename Observer>
void takePlace(Observer &place, Observer observer)
{
    // A second non-empty observer throws; an empty one clears the place so another can be set.
    if (place && observer)
        throw std::logic_error("the sheet's cells have an observer already");
    place = std::move(observer);
}
} // namespace

void SheetCells::setCellObserver(CellObserver observer)
{
    takePlace(m_cellsChanged, std::move(observer));
}

void SheetCells::setSelectionObserver(SelectionObserver observer)
{
    takePlace(m_selectionChanged, std::move(observer));
}

CellRect SheetCells::selection() const
{
    // Normalised: current (5, 2) with far corner (3, 7) gives top 3, left 2, bottom 5, right 7.
    return {std::min(m_row, m_rowSel), std::min(m_col, m_colSel), std::max(m_row, m_rowSel),
            std::max(m_col, m_colSel)};
}

} // namespace sheet
