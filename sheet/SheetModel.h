#pragma once
// The sheet's cells as a table model. Rows and columns of the model are the
// sheet's rows 1..401 and columns 1..101; row 0 and column 0 of the sheet are
// the header sections. Changed data cells are told to the grid, which
// repaints them at the next frame.

#include "sheet/core/SheetCells.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <functional>

class SheetModel : public QAbstractTableModel {
public:
    SheetModel(sheet::SheetCells &cells, std::function<void(const sheet::CellRect &)> changed, QObject *parent);

    int rowCount(const QModelIndex &parent) const override;
    int columnCount(const QModelIndex &parent) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setColours(const QBrush &background, const QBrush &highlight, const QBrush &text);

    bool isLive() const { return m_live; }
    // The headers are told again only when their texts changed meanwhile:
    // a header measures every section's text anew.
    void setLive(bool live);

private:
    bool isHighlighted(int row, int col) const;
    void onCellsChanged(const sheet::CellRect &changed);

    sheet::SheetCells &m_cells;
    std::function<void(const sheet::CellRect &)> m_changed;
    bool m_live = true;
    bool m_headersChanged = false;
    QBrush m_background, m_highlight, m_highlightedText;
};
