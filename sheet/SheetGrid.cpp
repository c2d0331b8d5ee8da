#include "sheet/SheetGrid.h"

#include "platform/FrameClock.h"
#include "platform/MouseButton.h"
#include "fastpaint/PlainGlyphs.h"
#include "fastpaint/PlainPainting.h"
#include "fastpaint/StylePicture.h"
#include "platform/core/TextForms.h"
#include "platform/Twips.h"
#include "fastpaint/SheetHeader.h"
#include "fastpaint/SheetScrollBar.h"

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QScrollBar>
#include <QStaticText>
#include <QPaintEvent>
#include <QVarLengthArray>
#include <QTimer>

#include <optional>
#include <tuple>
#include <utility>

using sheet::CellRect;

namespace {
const QColor GridLineColour(0xC0, 0xC0, 0xC0);
const QColor BeyondColour(0x80, 0x80, 0x80);
constexpr int DefaultRowHeightTwips = 240;
constexpr int DefaultHeaderColWidthTwips = 960;
} // namespace

// Rows and columns of the model are the sheet's rows 1..401 and columns 1..101;
// row 0 and column 0 of the sheet are the header sections. Changed data cells
// are told to the grid, which repaints them at the next frame.
class SheetModel : public QAbstractTableModel {
public:
    SheetModel(sheet::SheetCells &cells, std::function<void(const CellRect &)> changed, QObject *parent)
        : QAbstractTableModel(parent), m_cells(cells), m_changed(std::move(changed))
    {
        m_cells.setCellObserver([this](const CellRect &changed) { onCellsChanged(changed); });
    }

    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : sheet::Rows - 1; }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : sheet::Cols - 1; }

    QVariant data(const QModelIndex &index, int role) const override
    {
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

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return QVariant();
        return orientation == Qt::Horizontal ? m_cells.cell(0, section + 1) : m_cells.cell(section + 1, 0);
    }

    void setColours(const QBrush &background, const QBrush &highlight, const QBrush &text)
    {
        m_background = background;
        m_highlight = highlight;
        m_highlightedText = text;
    }

    bool isLive() const { return m_live; }

    // The headers are told again only when their texts changed meanwhile:
    // a header measures every section's text anew.
    void setLive(bool live)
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

private:
    // The current cell shows as a focus frame, the rest of the selection highlighted.
    bool isHighlighted(int row, int col) const
    {
        const CellRect sel = m_cells.selection();
        return row >= sel.top && row <= sel.bottom && col >= sel.left && col <= sel.right
               && !(row == m_cells.row() && col == m_cells.col());
    }

    // The corner cell (0, 0) belongs to neither header.
    void onCellsChanged(const CellRect &changed)
    {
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
        if (changed.bottom > 0 && changed.right > 0)
            m_changed({std::max(changed.top, 1), std::max(changed.left, 1), changed.bottom, changed.right});
    }

    sheet::SheetCells &m_cells;
    std::function<void(const CellRect &)> m_changed;
    bool m_live = true;
    bool m_headersChanged = false;
    QBrush m_background, m_highlight, m_highlightedText;
};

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

// Cell texts as the sheet shows them. Whether a text reads as a number puts it
// to the right; readings in comma mode are numbers too. Most texts fail at
// their first characters, before any copy. The short ones are remembered with
// their layout, as a sheet of readings repeats a few thousand texts at most and
// a page step draws every one on screen again.
class CellTexts {
public:
    struct Shown {
        // None for a text too long to remember, or drawn from the glyph table;
        // not made empty either, as an empty one is an allocation of its own.
        std::optional<QStaticText> layout;
        std::optional<PlainGlyphs::Run> glyphs;
        bool number = false;

        bool laidOut() const { return glyphs || layout; }
        QSizeF size() const { return glyphs ? glyphs->size : layout ? layout->size() : QSizeF(); }
    };

    // glyphsLandExactly: the painter draws unscaled, so a glyph run lands as the text engine's drawing would.
    Shown shown(const QString &text, const QFont &font, bool glyphsLandExactly)
    {
        constexpr qsizetype Remembered = 32;
        if (text.size() > Remembered)
            return Shown{std::nullopt, std::nullopt, isNumber(text)};
        // A reading is mostly seen once: laid out from the table and not kept.
        if (glyphsLandExactly) {
            if (!m_glyphs || m_glyphs->font() != font)
                m_glyphs = PlainGlyphs::forFont(font);
            if (auto glyphs = m_glyphs->layout(text))
                return Shown{std::nullopt, std::move(glyphs), isNumber(text)};
        }
        if (const auto known = m_shown.constFind(text); known != m_shown.cend())
            return *known;
        if (m_shown.size() >= 20000)
            m_shown.clear();
        Shown shown{QStaticText(text), std::nullopt, isNumber(text)};
        shown.layout->setTextFormat(Qt::PlainText);
        shown.layout->prepare(QTransform(), font);
        return *m_shown.insert(text, shown);
    }

    void draw(QPainter &painter, const QPointF &topLeft, const Shown &shown) const
    {
        if (shown.glyphs)
            m_glyphs->draw(painter, topLeft, *shown.glyphs);
        else
            painter.drawStaticText(topLeft, *shown.layout);
    }

    void clear()
    {
        m_shown.clear();
        m_glyphs.reset();
        m_pictures.clear();
        m_lineBox.reset();
    }

    // The height the texts laid out above are centred by (drawText's line
    // can sit a pixel off theirs).
    qreal lineBox(const QFont &font)
    {
        if (!m_lineBox || m_lineBox->first != font)
            m_lineBox = std::make_pair(font, PlainGlyphs::laidOutLineHeight(font));
        return m_lineBox->second;
    }

    // What a short text's cell looks like, fill and text, once it has been
    // drawn twice the same way: copying it costs a fraction of drawing its
    // glyphs, and a sheet of readings shows the same few texts again and again.
    struct Look {
        QString text;
        QRgb fill, ink;
        QSize size;
        bool current; // framed
        friend bool operator==(const Look &a, const Look &b)
        {
            return a.fill == b.fill && a.ink == b.ink && a.size == b.size && a.current == b.current
                && a.text == b.text;
        }
        friend size_t qHash(const Look &look, size_t seed = 0)
        {
            return qHashMulti(seed, look.text, look.fill, look.ink, look.size.width(), look.size.height(),
                              look.current);
        }
    };

    // The picture of the look on an image like target, or nullptr when it is
    // not kept; wanted then tells that the look was drawn before, so the
    // drawing about to be made is to be kept (keep), and isNew that it was not.
    const QImage *picture(const Look &look, const QImage &target, bool &wanted, bool &isNew)
    {
        constexpr qsizetype Remembered = 32, MostLooks = 2048; // at most 5 MB of pictures
        wanted = false;
        isNew = false;
        if (look.text.size() > Remembered)
            return nullptr;
        if (const Target like{target.format(), target.dotsPerMeterX(), target.dotsPerMeterY()}; like != m_target) {
            m_pictures.clear();
            m_target = like;
        }
        const auto found = m_pictures.constFind(look);
        if (found == m_pictures.cend()) {
            if (m_pictures.size() >= MostLooks)
                m_pictures.clear();
            m_pictures.insert(look, QImage());
            isNew = true;
            return nullptr;
        }
        wanted = found->isNull();
        return wanted ? nullptr : &*found;
    }

    // Keeps the look as it was just drawn: copied from where it landed, not drawn again.
    void keep(const Look &look, QImage picture) { m_pictures.insert(look, std::move(picture)); }

private:
    static bool isNumber(const QString &text)
    {
        for (const QChar ch : text)
            if (!(ch.isDigit() || ch == u'.' || ch == u',' || ch == u'+' || ch == u'-' || ch == u'e' || ch == u'E'
                  || ch.isSpace()))
                return false;
        return textforms::isReading(text);
    }

    QHash<QString, Shown> m_shown;
    std::shared_ptr<const PlainGlyphs> m_glyphs;
    QHash<Look, QImage> m_pictures; // a null image for a look drawn once
    std::optional<std::pair<QFont, qreal>> m_lineBox;
    using Target = std::tuple<QImage::Format, int, int>; // format and dots per metre
    Target m_target{QImage::Format_Invalid, 0, 0};
};

SheetGrid::SheetGrid(QWidget *parent)
    : QTableView(parent), m_model(new SheetModel(
                              m_cells, [this](const CellRect &cells) { repaintAtNextFrame(cells); }, this)),
      m_cellTexts(std::make_unique<CellTexts>())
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
    setStyleSheet(QStringLiteral("QTableView { gridline-color: %1; }").arg(GridLineColour.name()));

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

// Drawn here rather than cell by cell through a delegate: a reading repaints
// two cells, and a page step every cell on screen, many times a second.
void SheetGrid::paintEvent(QPaintEvent *event)
{
    QHeaderView *rows = verticalHeader(), *cols = horizontalHeader();
    const QRect area = event->rect() & viewport()->rect();
    QPainter painter(viewport());
    // Past the last row and column the sheet is dark grey.
    const int firstRow = rows->visualIndexAt(area.top()), firstCol = cols->visualIndexAt(area.left());
    if (firstRow < 0 || firstCol < 0) {
        painter.fillRect(area, BeyondColour);
        return;
    }
    int lastRow = rows->visualIndexAt(area.bottom()), lastCol = cols->visualIndexAt(area.right());
    if (lastRow < 0)
        lastRow = rows->count() - 1;
    if (lastCol < 0)
        lastCol = cols->count() - 1;

    const int top = rows->sectionViewportPosition(firstRow), left = cols->sectionViewportPosition(firstCol);
    const int bottom = rows->sectionViewportPosition(lastRow) + rows->sectionSize(lastRow);
    const int right = cols->sectionViewportPosition(lastCol) + cols->sectionSize(lastCol);
    const QRect cellsArea = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) & area;
    if (right <= area.right())
        painter.fillRect(QRect(QPoint(right, area.top()), area.bottomRight()), BeyondColour);
    if (bottom <= area.bottom())
        painter.fillRect(QRect(QPoint(area.left(), bottom), QPoint(std::min(right - 1, area.right()), area.bottom())),
                         BeyondColour);

    const QPalette &pal = palette();
    painter.fillRect(cellsArea, pal.brush(QPalette::Base));
    painter.setFont(font());

    const CellRect sel = m_cells.selection();
    // Pictures pay where looks repeat: the cursor's cells at each reading, a
    // sheet of like readings. A page of new readings, each seen once or twice,
    // costs more to look up and keep than to draw: a repaint of many cells
    // stops looking once it has met this many looks not seen before, or does
    // not look at all (PageLookups).
    constexpr int MostCellsForPictures = 16, NewLooksPerPage = 32;
    const int cellsRepainted = (lastRow - firstRow + 1) * (lastCol - firstCol + 1);
    const bool manyCells = cellsRepainted > MostCellsForPictures;
    const bool lookUp = !manyCells || m_pageLookups.lookUp();
    int newLooksLeft = !lookUp ? 0 : manyCells ? NewLooksPerPage : cellsRepainted;
    int found = 0, newLooks = 0;
    const QImage *pictureTarget = cellPictureTarget(painter);
    // Texts are drawn together at the end, but for those to be kept, taken from the cell as soon as it is drawn.
    PlainGlyphs::Batch batch;
    // A cell wholly inside what is repainted is wholly drawn here: its pixels are its look.
    const QRect wholeArea = event->region().rectCount() == 1 ? cellsArea : QRect();
    const QPoint toDevice(qRound(painter.deviceTransform().dx()), qRound(painter.deviceTransform().dy()));
    // Grid lines as one-pixel rectangles: the raster engine fills those far
    // faster than it strokes lines through the repainted region's clip.
    QVarLengthArray<QRect, 64> lines;
    for (int col = firstCol; col <= lastCol; ++col)
        if (const int w = cols->sectionSize(col); w > 0)
            lines.append(QRect(cols->sectionViewportPosition(col) + w - 1, cellsArea.top(), 1, cellsArea.height()));
    for (int row = firstRow; row <= lastRow; ++row) {
        const int h = rows->sectionSize(row);
        if (h <= 0)
            continue;
        const int y = rows->sectionViewportPosition(row);
        lines.append(QRect(cellsArea.left(), y + h - 1, cellsArea.width(), 1));
        for (int col = firstCol; col <= lastCol; ++col) {
            const int w = cols->sectionSize(col);
            if (w <= 0)
                continue;
            const QRect cell(cols->sectionViewportPosition(col), y, w - 1, h - 1);
            const int sheetRow = row + 1, sheetCol = col + 1;
            const bool current = sheetRow == m_cells.row() && sheetCol == m_cells.col();
            const bool highlighted = !current && sheetRow >= sel.top && sheetRow <= sel.bottom
                                     && sheetCol >= sel.left && sheetCol <= sel.right;
            const QString &text = m_cells.cell(sheetRow, sheetCol);
            const QColor &fill = pal.color(highlighted ? QPalette::Highlight : QPalette::Base);
            const QColor &ink = pal.color(highlighted ? QPalette::HighlightedText : QPalette::Text);
            // The current cell's dotted frame costs as much as a text: it is kept too.
            const CellTexts::Look look{text, fill.rgba(), ink.rgba(), cell.size(), current};
            bool wanted = false;
            const QImage *picture = nullptr;
            if (pictureTarget && newLooksLeft > 0 && !(text.isEmpty() && !current)) {
                bool isNew = false;
                picture = m_cellTexts->picture(look, *pictureTarget, wanted, isNew);
                newLooksLeft -= isNew;
                newLooks += isNew;
                found += picture != nullptr;
            }
            if (picture) {
                painter.drawImage(cell.topLeft(), *picture);
                continue;
            }
            if (highlighted)
                painter.fillRect(cell, pal.brush(QPalette::Highlight));
            // The current cell's frame goes over its text.
            if (!text.isEmpty())
                drawCellText(painter, cell, text, ink, current || wanted ? nullptr : &batch);
            if (current)
                drawCurrentFrame(painter, cell);
            // Taken from the image as drawn, when all of the cell was painted here.
            if (wanted && wholeArea.contains(cell))
                m_cellTexts->keep(look, pictureTarget->copy(cell.translated(toDevice)));
        }
    }
    batch.draw(painter);
    if (manyCells)
        m_pageLookups.painted(lookUp, found, newLooks);
    for (const QRect &line : lines)
        painter.fillRect(line, GridLineColour);
}

// Readings running down page after page are new texts: within two frames of
// a page whose lookups did not pay, the next pages look nothing up, but for
// one page in four that looks again.
bool SheetGrid::PageLookups::lookUp()
{
    constexpr int PagesBetweenLooks = 3;
    const bool pageAfterPage =
        m_since.isValid() && m_since.nsecsElapsed() <= 2 * FrameClock::instance().intervalNs();
    m_since.start();
    return !pageAfterPage || m_paid || m_pagesNotLooked >= PagesBetweenLooks;
}

void SheetGrid::PageLookups::painted(bool lookedUp, int found, int newLooks)
{
    m_pagesNotLooked = lookedUp ? 0 : m_pagesNotLooked + 1;
    if (lookedUp)
        m_paid = found >= newLooks;
}

// Cells are copied from pictures only where the copy lands exactly as the
// drawing would: on an image, unscaled, the fills opaque and plain. The image
// painted on then, or nullptr.
const QImage *SheetGrid::cellPictureTarget(QPainter &painter) const
{
    const QPaintDevice *target = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    if (!target || target->devType() != QInternal::Image || target->devicePixelRatio() != 1.0
        || !stylepicture::copiesExactly(painter) || target->logicalDpiX() != logicalDpiX()
        || target->logicalDpiY() != logicalDpiY())
        return nullptr;
    const QPalette &pal = palette();
    for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Highlight})
        if (pal.brush(role).style() != Qt::SolidPattern || pal.color(role).alpha() != 255)
            return nullptr;
    return static_cast<const QImage *>(target);
}

void SheetGrid::drawCurrentFrame(QPainter &painter, const QRect &cell) const
{
    painter.setPen(QPen(palette().color(QPalette::Text), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // Scaled, a line on the cell's edge pixel spreads past the cell, where a
    // repaint of the cell alone does not reach: the frame is kept inside it.
    if (painter.deviceTransform().type() > QTransform::TxTranslate)
        painter.drawRect(QRectF(cell).adjusted(0.5, 0.5, -0.5, -0.5));
    else
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
}

// Texts that read as numbers to the right, others to the left, clipped rather
// than shortened with an ellipsis.
void SheetGrid::drawCellText(QPainter &painter, const QRect &cell, const QString &text, const QColor &colour,
                             PlainGlyphs::Batch *batch)
{
    // A 7-character reading is 36 px wide, a data cell 39 px inside its grid line.
    constexpr int Margin = 1;
    const QRect room = cell.adjusted(Margin, 0, -Margin, 0);
    const CellTexts::Shown shown =
        m_cellTexts->shown(text, font(),
                           !fastpaint::plainPainting() && painter.deviceTransform().type() <= QTransform::TxTranslate);
    const QSizeF size = shown.size();
    if (shown.laidOut() && size.width() <= room.width() && size.height() <= room.height()) {
        // Placed as drawText places a single line, so that no clip is needed.
        const qreal x = shown.number ? room.x() + room.width() - size.width() : room.x();
        const QPointF topLeft(x, room.y() + (room.height() - size.height()) / 2);
        if (batch && shown.glyphs) {
            batch->add(topLeft, *shown.glyphs, colour);
        } else {
            painter.setPen(colour);
            m_cellTexts->draw(painter, topLeft, shown);
        }
        return;
    }
    painter.setPen(colour);
    // Only what can show is laid out: every character but a combining
    // mark takes a pixel at least, so a long text costs no more than a short one.
    const qsizetype most = 2 * qsizetype(cell.width()) + 8;
    const QString part = text.size() <= most ? text : shown.number ? text.right(most) : text.left(most);
    painter.save();
    painter.setClipRect(room);
    // On the line the laid-out texts of the row sit on.
    const qreal lineTop = room.y() + (room.height() - m_cellTexts->lineBox(font())) / 2;
    painter.drawText(QRectF(room.x(), lineTop, room.width(), room.height()),
                     (shown.number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop | Qt::TextSingleLine
                         | Qt::TextDontClip,
                     part);
    painter.restore();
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
        m_cellTexts->clear(); // pictures in the colours before
        viewport()->update();
    } else if (event->type() == QEvent::FontChange) {
        m_cellTexts->clear(); // laid out in the font before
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
