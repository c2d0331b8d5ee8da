#pragma once
// The sheet's cells, cursor and selection. Every cell is read and written
// through the cursor: move it with setRow/setCol, then use text/setText. Only
// a walk over the whole data area writes by position (setDataArea).

#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace sheet {

constexpr int Rows = 402; // 0 header, 1..400 data, 401 guard
constexpr int Cols = 102; // 0 header, 1..100 data, 101 guard
constexpr int LastDataRow = 400;
constexpr int LastDataCol = 100;
constexpr int GuardRow = 401;
constexpr int GuardCol = 101;

// A cursor move outside the sheet; the cursor and selection stay where they were.
class RangeError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

struct CellRect {
    int top = 0, left = 0, bottom = 0, right = 0; // inclusive, ordered
    bool operator==(const CellRect &other) const
    {
        return top == other.top && left == other.left && bottom == other.bottom && right == other.right;
    }
};

class SheetCells {
public:
    SheetCells();

    int row() const { return m_row; }
    int col() const { return m_col; }
    int rowSel() const { return m_rowSel; }
    int colSel() const { return m_colSel; }

    // Moves the current cell and collapses the selection onto it.
    void setRow(int row);
    void setCol(int col);

    // The user's selection: (row, col) becomes the current cell, (rowSel, colSel) the far corner.
    void select(int row, int col, int rowSel, int colSel);

    const QString &text() const { return cell(m_row, m_col); }
    void setText(const QString &text);
    // Writes every cell of the data area, column by column and each column from
    // the top, as text(row, col) gives it; the view is told once, of the whole
    // area. Moving the cursor to every cell cost more than the writes.
    template <typename Text>
    void setDataArea(Text text)
    {
        QString *cells = madeCells();
        for (int col = 1; col <= LastDataCol; ++col)
            for (int row = 1; row <= LastDataRow; ++row)
                cells[index(row, col)] = text(row, col);
        if (m_cellsChanged)
            m_cellsChanged({1, 1, LastDataRow, LastDataCol});
    }

    // Read access for views; programs go through the cursor.
    const QString &cell(int row, int col) const
    {
        if (m_cells)
            return m_cells[index(row, col)];
        return col == 0 ? m_rowLabels[std::size_t(row)] : row == 0 ? m_colLabels[std::size_t(col)] : s_unwritten;
    }
    CellRect selection() const;

    // The one view of the cells is told of every write and of every move of the
    // cursor or selection. Setting an observer where one is set already throws
    // std::logic_error, so a second view cannot silently take the first one's
    // place; nullptr releases the place.
    using CellObserver = std::function<void(const CellRect &changed)>;
    using SelectionObserver = std::function<void(const CellRect &before, const CellRect &after)>;
    void setCellObserver(CellObserver observer);
    void setSelectionObserver(SelectionObserver observer);

private:
    static int index(int row, int col) { return row * Cols + col; }
    QString &place(int row, int col) { return m_cells ? m_cells[index(row, col)] : placeBeforeCellsMade(row, col); }
    QString &placeBeforeCellsMade(int row, int col);
    QString *madeCells();
    void moveTo(int row, int col, int rowSel, int colSel);

    // The cells are made at the first write to one that is not a label; until
    // then the labels, the first row and column, are kept apart. A new,
    // labelled sheet then touches 3 pages of memory, not 240, each of which
    // costs a fault at its first touch. Made, the cells are one block, labels
    // included, for the walks of Save and Open.
    std::vector<QString> m_rowLabels, m_colLabels;
    std::unique_ptr<QString[]> m_cells;
    static const QString s_unwritten;
    CellObserver m_cellsChanged;
    SelectionObserver m_selectionChanged;
    int m_row = 0, m_col = 0, m_rowSel = 0, m_colSel = 0;
};

} // namespace sheet
