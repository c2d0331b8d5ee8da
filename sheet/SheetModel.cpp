/*
 * Adapts SheetCells to a Qt table model by shifting every index by one: model row r is sheet row
 * r+1, and sheet row 0 and column 0 feed headerData instead. The constructor makes the model the
 * cells' single cell observer. Each change report is split into header notifications and a
 * data-cell rectangle handed to the grid's callback. While not live, nothing is forwarded: header
 * changes are only noted, and setLive(true) replays them as one whole-header refresh.
 */
#include "sheet/SheetModel.h"

#include <algorithm>

using sheet::CellRect;

SheetModel::SheetModel(sheet::SheetCells &cells, std::function<void(const CellRect &)> changed, QObject *parent)
    : QAbstractTableModel(parent), m_cells(cells), m_changed(std::move(changed))
{
    // setCellObserver throws if the cells already have an observer, so only one model can wrap a
    // given SheetCells.
    m_cells.setCellObserver([this](const CellRect &changed) { onCellsChanged(changed); });
}

int SheetModel::rowCount(const QModelIndex &parent) const
{
    // One fewer than sheet::Rows because sheet row 0 is the header; a valid parent gets no rows,
    // which keeps the table flat.
    return parent.isValid() ? 0 : sheet::Rows - 1;
}

int SheetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : sheet::Cols - 1;
}

QVariant SheetModel::data(const QModelIndex &index, int role) const
{
    // Example: model index (0, 0) reads sheet cell (1, 1).
    const int row = index.row() + 1, col = index.column() + 1;
    switch (role) {
    case Qt::DisplayRole: return m_cells.cell(row, col);
    case Qt::BackgroundRole: return isHighlighted(row, col) ? m_highlight : m_background;
    case Qt::ForegroundRole:
        if (isHighlighted(row, col))
            return m_highlightedText;
        return QVariant();
    default: return QVariant();
    }
}

QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // Example: horizontal section 2 shows sheet cell (0, 3).
    return orientation == Qt::Horizontal ? m_cells.cell(0, section + 1) : m_cells.cell(section + 1, 0);
}

void SheetModel::setColours(const QBrush &background, const QBrush &highlight, const QBrush &text)
{
    m_background = background;
    m_highlight = highlight;
    m_highlightedText = text;
}

void SheetModel::setLive(bool live)
{
    if (live == m_live)
        return;
    m_live = live;
    if (live && m_headersChanged) {
        m_headersChanged = false;
        emit headerDataChanged(Qt::Horizontal, 0, columnCount({}) - 1);
        emit headerDataChanged(Qt::Vertical, 0, rowCount({}) - 1);
    }
}

// The current cell shows as a focus frame, the rest of the selection highlighted.
bool SheetModel::isHighlighted(int row, int col) const
{
    const CellRect sel = m_cells.selection();
    // Example: selection rows 2..4 in column 1 with the current cell (2, 1) highlights (3, 1) and
    // (4, 1) only.
    return row >= sel.top && row <= sel.bottom && col >= sel.left && col <= sel.right
           && !(row == m_cells.row() && col == m_cells.col());
}

// The corner cell (0, 0) belongs to neither header.
void SheetModel::onCellsChanged(const CellRect &changed)
{
    // right > 0 and bottom > 0 keep a change to the corner cell alone from touching either header.
    const bool horizontal = changed.top == 0 && changed.right > 0;
    const bool vertical = changed.left == 0 && changed.bottom > 0;
    if (!m_live) {
        m_headersChanged |= horizontal || vertical;
        return;
    }
    if (horizontal)
        emit headerDataChanged(Qt::Horizontal, std::max(changed.left, 1) - 1, changed.right - 1);
    if (vertical)
        emit headerDataChanged(Qt::Vertical, std::max(changed.top, 1) - 1, changed.bottom - 1);
    // The rectangle passed on stays in sheet coordinates, clipped to data cells: a change {0, 0,
    // 5, 5} becomes {1, 1, 5, 5}.
    if (changed.bottom > 0 && changed.right > 0)
        m_changed({std::max(changed.top, 1), std::max(changed.left, 1), changed.bottom, changed.right});
}
