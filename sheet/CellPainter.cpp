#include "sheet/CellPainter.h"

#include "fastpaint/PaintCache.h"
#include "fastpaint/PlainGlyphs.h"
#include "fastpaint/PlainPainting.h"
#include "fastpaint/StylePicture.h"
#include "platform/FrameClock.h"
#include "platform/core/TextForms.h"

#include <QHeaderView>
#include <QImage>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QStaticText>
#include <QVarLengthArray>

#include <optional>
#include <utility>

using sheet::CellRect;

namespace {
const QColor BeyondColour(0x80, 0x80, 0x80);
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
        if (font != m_font) {
            m_font = font;
            m_fontKey = font.key();
        }
        PaintCache::Key key("cell text");
        key << m_fontKey << text;
        PaintCache &cache = PaintCache::instance();
        if (const PaintCache::Entry *known = cache.find(key))
            return *std::static_pointer_cast<const Shown>(known->extra);
        auto shown = std::make_shared<Shown>(Shown{QStaticText(text), std::nullopt, isNumber(text)});
        shown->layout->setTextFormat(Qt::PlainText);
        shown->layout->prepare(QTransform(), font);
        // A layout holds a few dozen bytes a glyph.
        cache.insert(key, {{}, {}, shown}, sizeof(Shown) + 64 * text.size());
        return *shown;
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
        m_glyphs.reset();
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
    };

    // The picture of the look on an image like target, or nullptr when it is
    // not kept; wanted then tells that the look was drawn before, so the
    // drawing about to be made is to be kept (keep), and isNew that it was not.
    const QImage *picture(const Look &look, const QImage &target, bool &wanted, bool &isNew)
    {
        constexpr qsizetype Remembered = 32;
        wanted = false;
        isNew = false;
        if (look.text.size() > Remembered)
            return nullptr;
        const PaintCache::Key key = pictureKey(look, target);
        PaintCache &cache = PaintCache::instance();
        const PaintCache::Entry *found = cache.find(key);
        if (!found) {
            cache.insert(key, {});
            isNew = true;
            return nullptr;
        }
        wanted = found->image.isNull();
        return wanted ? nullptr : &found->image;
    }

    // Keeps the look as it was just drawn: copied from where it landed, not drawn again.
    void keep(const Look &look, const QImage &target, QImage picture)
    {
        PaintCache::instance().insert(pictureKey(look, target), {{}, std::move(picture), {}});
    }

private:
    // A look on images of a format and resolution.
    static PaintCache::Key pictureKey(const Look &look, const QImage &target)
    {
        PaintCache::Key key("cell");
        key << target.format() << target.dotsPerMeterX() << target.dotsPerMeterY() << look.fill << look.ink
            << look.size << look.current << look.text;
        return key;
    }

    static bool isNumber(const QString &text)
    {
        for (const QChar ch : text)
            if (!(ch.isDigit() || ch == u'.' || ch == u',' || ch == u'+' || ch == u'-' || ch == u'e' || ch == u'E'
                  || ch.isSpace()))
                return false;
        return textforms::isReading(text);
    }

    std::shared_ptr<const PlainGlyphs> m_glyphs;
    QFont m_font; // the texts' font, and its key
    QString m_fontKey;
    std::optional<std::pair<QFont, qreal>> m_lineBox;
};

namespace {
// Cells are copied from pictures only where the copy lands exactly as the
// drawing would: on an image, unscaled, the fills opaque and plain. The image
// painted on then, or nullptr.
const QImage *cellPictureTarget(QPainter &painter, const QWidget &sheet)
{
    const QPaintDevice *target = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    if (!target || target->devType() != QInternal::Image || target->devicePixelRatio() != 1.0
        || !stylepicture::copiesExactly(painter) || target->logicalDpiX() != sheet.logicalDpiX()
        || target->logicalDpiY() != sheet.logicalDpiY())
        return nullptr;
    const QPalette &pal = sheet.palette();
    for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Highlight})
        if (pal.brush(role).style() != Qt::SolidPattern || pal.color(role).alpha() != 255)
            return nullptr;
    return static_cast<const QImage *>(target);
}

void drawCurrentFrame(QPainter &painter, const QRect &cell, const QColor &ink)
{
    painter.setPen(QPen(ink, 1, Qt::DotLine));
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
void drawCellText(QPainter &painter, CellTexts &texts, const QFont &font, const QRect &cell, const QString &text,
                  const QColor &colour, PlainGlyphs::Batch *batch)
{
    // A 7-character reading is 36 px wide, a data cell 39 px inside its grid line.
    constexpr int Margin = 1;
    const QRect room = cell.adjusted(Margin, 0, -Margin, 0);
    const CellTexts::Shown shown =
        texts.shown(text, font, !fastpaint::plainPainting() && painter.deviceTransform().type() <= QTransform::TxTranslate);
    const QSizeF size = shown.size();
    if (shown.laidOut() && size.width() <= room.width() && size.height() <= room.height()) {
        // Placed as drawText places a single line, so that no clip is needed.
        const qreal x = shown.number ? room.x() + room.width() - size.width() : room.x();
        const QPointF topLeft(x, room.y() + (room.height() - size.height()) / 2);
        if (batch && shown.glyphs) {
            batch->add(topLeft, *shown.glyphs, colour);
        } else {
            painter.setPen(colour);
            texts.draw(painter, topLeft, shown);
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
    const qreal lineTop = room.y() + (room.height() - texts.lineBox(font)) / 2;
    painter.drawText(QRectF(room.x(), lineTop, room.width(), room.height()),
                     (shown.number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop | Qt::TextSingleLine
                         | Qt::TextDontClip,
                     part);
    painter.restore();
}

} // namespace

CellPainter::CellPainter() : m_texts(std::make_unique<CellTexts>()) {}

CellPainter::~CellPainter() = default;

void CellPainter::forget()
{
    m_texts->clear();
}

void CellPainter::paint(QPainter &painter, const QPaintEvent &event, const QRect &viewport, const QWidget &sheet,
                        const QHeaderView &rowHeader, const QHeaderView &colHeader, const sheet::SheetCells &cells)
{
    const QHeaderView *rows = &rowHeader, *cols = &colHeader;
    const QRect area = event.rect() & viewport;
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

    const QPalette &pal = sheet.palette();
    painter.fillRect(cellsArea, pal.brush(QPalette::Base));
    painter.setFont(sheet.font());

    const CellRect sel = cells.selection();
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
    const QImage *pictureTarget = cellPictureTarget(painter, sheet);
    // Texts are drawn together at the end, but for those to be kept, taken from the cell as soon as it is drawn.
    PlainGlyphs::Batch batch;
    // A cell wholly inside what is repainted is wholly drawn here: its pixels are its look.
    const QRect wholeArea = event.region().rectCount() == 1 ? cellsArea : QRect();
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
            const bool current = sheetRow == cells.row() && sheetCol == cells.col();
            const bool highlighted = !current && sheetRow >= sel.top && sheetRow <= sel.bottom
                                     && sheetCol >= sel.left && sheetCol <= sel.right;
            const QString &text = cells.cell(sheetRow, sheetCol);
            const QColor &fill = pal.color(highlighted ? QPalette::Highlight : QPalette::Base);
            const QColor &ink = pal.color(highlighted ? QPalette::HighlightedText : QPalette::Text);
            // The current cell's dotted frame costs as much as a text: it is kept too.
            const CellTexts::Look look{text, fill.rgba(), ink.rgba(), cell.size(), current};
            bool wanted = false;
            const QImage *picture = nullptr;
            if (pictureTarget && newLooksLeft > 0 && !(text.isEmpty() && !current)) {
                bool isNew = false;
                picture = m_texts->picture(look, *pictureTarget, wanted, isNew);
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
                drawCellText(painter, *m_texts, sheet.font(), cell, text, ink, current || wanted ? nullptr : &batch);
            if (current)
                drawCurrentFrame(painter, cell, pal.color(QPalette::Text));
            // Taken from the image as drawn, when all of the cell was painted here.
            if (wanted && wholeArea.contains(cell))
                m_texts->keep(look, *pictureTarget, pictureTarget->copy(cell.translated(toDevice)));
        }
    }
    batch.draw(painter);
    if (manyCells)
        m_pageLookups.painted(lookUp, found, newLooks);
    for (const QRect &line : lines)
        painter.fillRect(line, gridLineColour());
}

// Readings running down page after page are new texts: within two frames of
// a page whose lookups did not pay, the next pages look nothing up, but for
// one page in four that looks again.
bool CellPainter::PageLookups::lookUp()
{
    constexpr int PagesBetweenLooks = 3;
    const bool pageAfterPage =
        m_since.isValid() && m_since.nsecsElapsed() <= 2 * FrameClock::instance().intervalNs();
    m_since.start();
    return !pageAfterPage || m_paid || m_pagesNotLooked >= PagesBetweenLooks;
}

void CellPainter::PageLookups::painted(bool lookedUp, int found, int newLooks)
{
    m_pagesNotLooked = lookedUp ? 0 : m_pagesNotLooked + 1;
    if (lookedUp)
        m_paid = found >= newLooks;
}
