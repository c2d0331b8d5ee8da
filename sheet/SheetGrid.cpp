#include "sheet/SheetGrid.h"

#include "platform/FrameClock.h"
#include "platform/MouseButton.h"
#include "platform/Twips.h"
#include "fastpaint/SheetHeader.h"
#include "fastpaint/SheetScrollBar.h"
#include "sheet/CellPainter.h"
#include "sheet/SheetModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QPaintEvent>
#include <QTimer>

#include <utility>

using sheet::CellRect;

namespace {
constexpr int DefaultRowHeightTwips = 240;
constexpr int DefaultHeaderColWidthTwips = 960;
} // namespace

namespace {
// The style sheet fixed the sheet's palette when it was applied, so a new
// desktop palette never reaches it by itself.
class PaletteFollower : public QObject {
public:
    explicit PaletteFollower(QWidget *sheet) : QObject(sheet), m_sheet(sheet) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
            m_sheet->setPalette(QGuiApplication::palette());
        return false;
    }

private:
    QWidget *m_sheet;
};
} // namespace

SheetGrid::SheetGrid(QWidget *parent)
    : QTableView(parent), m_model(new SheetModel(
                              m_cells, [this](const CellRect &cells) { repaintAtNextFrame(cells); }, this)),
      m_cellPainter(std::make_unique<CellPainter>())
{
    QFont sheetFont(QStringLiteral("Times New Roman"));
    sheetFont.setPointSizeF(8.25);
    // Kerning and ligatures only, for the scripts that need no shaping: most of a cell's cost.
    sheetFont.setStyleStrategy(QFont::PreferNoShaping);
    setFont(sheetFont);

    // The sheet's own headers before the model: the table's first ones would
    // measure every label for a size at once.
    setHorizontalHeader(new SheetHeader(Qt::Horizontal, this));
    setVerticalHeader(new SheetHeader(Qt::Vertical, this));
    setModel(m_model);
    setHorizontalScrollBar(new SheetScrollBar(Qt::Horizontal, this));
    setVerticalScrollBar(new SheetScrollBar(Qt::Vertical, this));
    // The view follows the cursor, the program's moves included, so an operator
    // sees each reading land; a hidden sheet catches up when shown again.
    m_cells.setSelectionObserver([this](const CellRect &before, const CellRect &after) {
        if (!m_model->isLive())
            return;
        repaintAtNextFrame(before);
        repaintAtNextFrame(after);
        m_scrollByPage = !m_userMoving;
        scrollToCurrentSoon();
    });
    connect(&FrameClock::instance(), &FrameClock::frame, this, &SheetGrid::onFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setAutoScroll(false);
    // The grid is drawn by paintEvent in this colour; the style sheet gives the frame and the corner their look.
    setStyleSheet(QStringLiteral("QTableView { gridline-color: %1; }").arg(CellPainter::gridLineColour().name()));

    takeColours();
    qApp->installEventFilter(new PaletteFollower(this));
    // The sheet paints its own cells, and every pixel of what it repaints (paintEvent).
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);

    for (QHeaderView *header : {horizontalHeader(), verticalHeader()}) {
        header->setMinimumSectionSize(1);
        header->setHighlightSections(false);
        header->setSectionsClickable(true);
        // The table's own handlers would select whole rows and columns through Qt's selection.
        disconnect(header, &QHeaderView::sectionPressed, this, nullptr);
        disconnect(header, &QHeaderView::sectionEntered, this, nullptr);
    }
    connect(horizontalHeader(), &QHeaderView::sectionPressed, this,
            [this](int section) { selectHeaderSection(Qt::Horizontal, section); });
    connect(verticalHeader(), &QHeaderView::sectionPressed, this,
            [this](int section) { selectHeaderSection(Qt::Vertical, section); });
    // The labels and the corner are the sheet's too: a release over them is the sheet's MouseUp.
    for (QWidget *label : {horizontalHeader()->viewport(), verticalHeader()->viewport(),
                           static_cast<QWidget *>(findChild<QAbstractButton *>())})
        label->installEventFilter(this);
    horizontalHeader()->setDefaultSectionSize(twips::toPixels(DefaultHeaderColWidthTwips));
    verticalHeader()->setDefaultSectionSize(twips::toPixels(DefaultRowHeightTwips));
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setColWidth(0, DefaultHeaderColWidthTwips);
    setRowHeight(0, DefaultRowHeightTwips);

    // A drag held past the edge goes on scrolling, a row or column a tick.
    m_edgeScroll = new QTimer(this);
    m_edgeScroll->setInterval(50);
    connect(m_edgeScroll, &QTimer::timeout, this, &SheetGrid::scrollPastEdge);
}

void SheetGrid::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    m_cellPainter->paint(painter, *event, viewport()->rect(), *this, *verticalHeader(), *horizontalHeader(), m_cells);
}

void SheetGrid::takeColours()
{
    const QPalette pal = palette();
    m_model->setColours(pal.brush(QPalette::Base), pal.brush(QPalette::Highlight),
                        pal.brush(QPalette::HighlightedText));
}

void SheetGrid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        takeColours();
        m_cellPainter->forget(); // pictures in the colours before
        viewport()->update();
    } else if (event->type() == QEvent::FontChange) {
        m_cellPainter->forget(); // laid out in the font before
    }
}

SheetGrid::~SheetGrid()
{
    m_cells.setCellObserver(nullptr);
    m_cells.setSelectionObserver(nullptr);
}

static int sizeInPixels(int twipsSize)
{
    return twipsSize <= 0 ? 0 : std::max(1, twips::toPixels(twipsSize));
}

void SheetGrid::setColWidth(int col, int twipsWidth)
{
    if (col == 0)
        verticalHeader()->setFixedWidth(sizeInPixels(twipsWidth));
    else
        horizontalHeader()->resizeSection(col - 1, sizeInPixels(twipsWidth));
}

void SheetGrid::setRowHeight(int row, int twipsHeight)
{
    if (row == 0)
        horizontalHeader()->setFixedHeight(sizeInPixels(twipsHeight));
    else
        verticalHeader()->resizeSection(row - 1, sizeInPixels(twipsHeight));
}

void SheetGrid::setVisible(bool visible)
{
    m_model->setLive(visible);
    QTableView::setVisible(visible);
    if (visible) {
        viewport()->update();
        scrollToCurrentSoon();
    }
}

bool SheetGrid::cellAt(const QPoint &pos, int &row, int &col, bool clampToEdge) const
{
    QPoint at = pos;
    if (clampToEdge) {
        at.setX(std::clamp(at.x(), 0, viewport()->width() - 1));
        at.setY(std::clamp(at.y(), 0, viewport()->height() - 1));
    }
    const int r = rowAt(at.y()), c = columnAt(at.x());
    if (r < 0 || c < 0)
        return false;
    row = r + 1;
    col = c + 1;
    return true;
}

void SheetGrid::userSelect(int row, int col, int rowSel, int colSel)
{
    // A click or key that changes nothing is no change: the Data and Unit fields keep the last reading.
    if (row == m_cells.row() && col == m_cells.col() && rowSel == m_cells.rowSel() && colSel == m_cells.colSel())
        return;
    m_userMoving = true;
    m_cells.select(row, col, rowSel, colSel);
    m_userMoving = false;
    emit SelChange();
}

void SheetGrid::scrollToCurrentSoon()
{
    // A scroll redraws at once; readings scroll once a frame, after the last of them.
    m_scrollPending = true;
    FrameClock::instance().request();
}

void SheetGrid::repaintAtNextFrame(const CellRect &cells)
{
    if (cells.bottom < 1 || cells.right < 1)
        return;
    const CellRect data{std::max(cells.top, 1), std::max(cells.left, 1), cells.bottom, cells.right};
    m_changed = m_hasChanged ? CellRect{std::min(m_changed.top, data.top), std::min(m_changed.left, data.left),
                                        std::max(m_changed.bottom, data.bottom), std::max(m_changed.right, data.right)}
                             : data;
    m_hasChanged = true;
    FrameClock::instance().request();
}

void SheetGrid::onFrame()
{
    if (m_scrollPending) {
        m_scrollPending = false;
        if (m_held) {
            m_scrollHeldBack = true;
        } else if (m_model->isLive()) {
            const bool current = std::exchange(m_followCurrent, false);
            const int row = current ? m_cells.row() : m_cells.rowSel();
            const int col = current ? m_cells.col() : m_cells.colSel();
            // The operator's own moves scroll as little as they need.
            if (row > 0 && col > 0 && m_scrollByPage)
                bringIntoView(row, col);
            else if (row > 0 && col > 0)
                scrollTo(m_model->index(row - 1, col - 1));
        }
    }
    if (m_hasChanged) {
        m_hasChanged = false;
        const QRect first = visualRect(m_model->index(m_changed.top - 1, m_changed.left - 1));
        const QRect last = visualRect(m_model->index(m_changed.bottom - 1, m_changed.right - 1));
        const QRect area = first.united(last) & viewport()->rect();
        if (!area.isEmpty())
            viewport()->update(area);
    }
}

// The view moves a page, not a row, when the cell leaves it: the cell comes to
// the top (and the left), so readings running down fill the page before the
// next step.
void SheetGrid::bringIntoView(int row, int col)
{
    const QRect cell = visualRect(m_model->index(row - 1, col - 1));
    const QRect view = viewport()->rect();
    const auto first = [](ScrollMode mode, QHeaderView *header, int section) {
        return mode == ScrollPerItem ? header->visualIndex(section) : header->sectionPosition(section);
    };
    const bool down = cell.top() < view.top() || cell.bottom() > view.bottom();
    const bool across = cell.left() < view.left() || cell.right() > view.right();
    if (!down && !across)
        return;
    // A page step shows a new page: it is drawn whole, in one piece, rather
    // than the old one moved and the rest patched in a region of pieces, which
    // every fill and copy then follows span by span.
    QList<QWidget *> views = {viewport()};
    if (down)
        views.append(verticalHeader()->viewport());
    if (across)
        views.append(horizontalHeader()->viewport());
    for (QWidget *view : views)
        view->setUpdatesEnabled(false);
    if (down)
        verticalScrollBar()->setValue(first(verticalScrollMode(), verticalHeader(), row - 1));
    if (across)
        horizontalScrollBar()->setValue(first(horizontalScrollMode(), horizontalHeader(), col - 1));
    for (QWidget *view : views)
        view->setUpdatesEnabled(true);
}

void SheetGrid::mousePressEvent(QMouseEvent *event)
{
    m_held = true;
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    int row = 0, col = 0;
    if (!cellAt(event->position().toPoint(), row, col, false))
        return;
    m_dragging = true;
    if (event->modifiers() & Qt::ShiftModifier)
        userSelect(m_cells.row(), m_cells.col(), row, col);
    else
        userSelect(row, col, row, col);
}

void SheetGrid::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint pos = event->position().toPoint();
    m_dragPos = pos;
    if (viewport()->rect().contains(pos))
        m_edgeScroll->stop();
    else if (!m_edgeScroll->isActive())
        m_edgeScroll->start();
    int row = 0, col = 0;
    if (cellAt(pos, row, col, true))
        userSelect(m_cells.row(), m_cells.col(), row, col);
}

void SheetGrid::mouseReleaseEvent(QMouseEvent *event)
{
    const bool clicked = m_dragging && event->button() == Qt::LeftButton;
    if (event->button() == Qt::LeftButton) {
        m_dragging = false;
        m_edgeScroll->stop();
    }
    if (event->buttons() == Qt::NoButton) {
        m_held = false;
        if (std::exchange(m_scrollHeldBack, false))
            scrollToCurrentSoon();
    }
    if (const int button = mouse::buttonNumber(event->button()))
        emit MouseUp(button);
    if (clicked && !m_suppressClick)
        emit Click();
    m_suppressClick = false;
}

void SheetGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    int row = 0, col = 0;
    if (event->button() != Qt::LeftButton || !cellAt(event->position().toPoint(), row, col, false))
        return;
    userSelect(row, col, row, col); // a double click whose first press did not reach the sheet
    m_dragging = true;
    m_suppressClick = true; // the second release of a double click is no click of its own
    emit DblClick();
}

void SheetGrid::scrollPastEdge()
{
    if (!m_dragging) {
        m_edgeScroll->stop();
        return;
    }
    const QRect inside = viewport()->rect();
    const auto step = [](QScrollBar *bar, int pos, int low, int high) {
        if (pos < low)
            bar->setValue(bar->value() - 1);
        else if (pos > high)
            bar->setValue(bar->value() + 1);
    };
    step(horizontalScrollBar(), m_dragPos.x(), inside.left(), inside.right());
    step(verticalScrollBar(), m_dragPos.y(), inside.top(), inside.bottom());
    int row = 0, col = 0;
    if (cellAt(m_dragPos, row, col, true) && (row != m_cells.rowSel() || col != m_cells.colSel()))
        userSelect(m_cells.row(), m_cells.col(), row, col);
}

void SheetGrid::selectHeaderSection(Qt::Orientation orientation, int section)
{
    setFocus(Qt::MouseFocusReason);
    // The whole column or row is selected from the current cell, which stays in view.
    m_followCurrent = true;
    if (orientation == Qt::Horizontal)
        userSelect(1, section + 1, sheet::LastDataRow, section + 1);
    else
        userSelect(section + 1, 1, section + 1, sheet::LastDataCol);
}

void SheetGrid::selectAll()
{
    userSelect(1, 1, sheet::LastDataRow, sheet::LastDataCol);
}

void SheetGrid::keyPressEvent(QKeyEvent *event)
{
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    const int fromRow = extend ? m_cells.rowSel() : m_cells.row();
    const int fromCol = extend ? m_cells.colSel() : m_cells.col();
    const int page = std::max(1, viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()) - 1);
    int row = fromRow, col = fromCol;
    switch (event->key()) {
    case Qt::Key_Up: --row; break;
    case Qt::Key_Down: ++row; break;
    case Qt::Key_Left: --col; break;
    case Qt::Key_Right: ++col; break;
    case Qt::Key_PageUp: row -= page; break;
    case Qt::Key_PageDown: row += page; break;
    case Qt::Key_Home:
        col = 1;
        if (control)
            row = 1;
        break;
    case Qt::Key_End:
        col = sheet::LastDataCol;
        if (control)
            row = sheet::LastDataRow;
        break;
    default:
        // No keyboard search and no typing into cells: the Data field edits them.
        event->ignore();
        return;
    }
    row = std::clamp(row, 1, sheet::LastDataRow);
    col = std::clamp(col, 1, sheet::LastDataCol);
    if (extend)
        userSelect(m_cells.row(), m_cells.col(), row, col);
    else
        userSelect(row, col, row, col);
}

bool SheetGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched != viewport()) {
        auto *release = static_cast<QMouseEvent *>(event);
        if (const int button = mouse::buttonNumber(release->button())) {
            emit MouseUp(button);
            // The corner button passes on what it does not use; the window must not see it twice.
            if (release->button() != Qt::LeftButton)
                return true;
        }
    }
    return QTableView::eventFilter(watched, event);
}

void SheetGrid::focusInEvent(QFocusEvent *event)
{
    // Qt's view would make its first item current on focus; the sheet keeps its own cursor.
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void SheetGrid::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
    // A box that opens while the button is held takes the release: the view must not stay held.
    m_edgeScroll->stop();
    if (std::exchange(m_held, false) && std::exchange(m_scrollHeldBack, false))
        scrollToCurrentSoon();
}
