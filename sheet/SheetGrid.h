#pragma once
// The sheet widget: a view of SheetCells whose row 0 and column 0 are the fixed
// header, with the notifications the program handles. Program moves and writes
// raise none; the user's mouse and keyboard do.
//
// Unlike Qt's own selection, extending a selection keeps the current cell (Row,
// Col) on the corner where it started and moves the far corner (RowSel, ColSel).

#include "sheet/core/SheetCells.h"

#include <QTableView>
#include <memory>

class CellPainter;
class QTimer;
class SheetModel;

class SheetGrid : public QTableView {
    Q_OBJECT
public:
    explicit SheetGrid(QWidget *parent = nullptr);
    ~SheetGrid() override;

    sheet::SheetCells &cells() { return m_cells; }
    const sheet::SheetCells &cells() const { return m_cells; }

    // Twips; 0 is the header column or row. A size under a pixel shows as one pixel.
    void setColWidth(int col, int twips);
    void setRowHeight(int row, int twips);

    // Visible false: nothing is drawn or reachable, and cell writes cost no repaint;
    // true: the sheet is drawn once with everything changed meanwhile.
    void setVisible(bool visible) override;

signals:
    void Click();
    void DblClick();
    void MouseUp(int button); // 1 left, 2 right, 4 middle
    void SelChange();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool cellAt(const QPoint &viewportPos, int &row, int &col, bool clampToEdge) const;
    void userSelect(int row, int col, int rowSel, int colSel);
    void selectHeaderSection(Qt::Orientation orientation, int section);
    void selectAll() override;
    void scrollToCurrentSoon();
    void scrollPastEdge();
    void takeColours();
    void repaintAtNextFrame(const sheet::CellRect &cells);
    void onFrame();
    void bringIntoView(int row, int col);

    sheet::SheetCells m_cells;
    SheetModel *m_model;
    bool m_dragging = false;
    bool m_suppressClick = false;
    bool m_scrollPending = false;
    // While a button is held on the sheet the view stays where the pointer aims;
    // it catches up on the release.
    bool m_held = false;
    bool m_scrollHeldBack = false;
    bool m_followCurrent = false; // the next scroll shows the current cell, not the selection's far corner
    QTimer *m_edgeScroll;
    QPoint m_dragPos;
    bool m_scrollByPage = true; // false when the last move was the operator's
    bool m_userMoving = false;
    sheet::CellRect m_changed; // the cells to repaint at the next frame, when m_hasChanged
    bool m_hasChanged = false;
    std::unique_ptr<CellPainter> m_cellPainter;
};
