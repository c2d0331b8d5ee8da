#include "fastpaint/SheetHeader.h"

#include "fastpaint/PaintCache.h"
#include "fastpaint/StylePicture.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QStyleOptionHeader>

SheetHeader::SheetHeader(Qt::Orientation orientation, QWidget *parent) : QHeaderView(orientation, parent) {}

QSize SheetHeader::sizeHint() const
{
    return orientation() == Qt::Vertical ? QSize(minimumWidth(), defaultSectionSize())
                                         : QSize(defaultSectionSize(), minimumHeight());
}

void SheetHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    if (!stylepicture::copiesExactly(*painter)) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    QStyleOptionHeaderV2 option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    // What a section looks like depends on; the font is the painter's, as a highlighted label is drawn bold.
    PaintCache::Key unlabelled("header shading");
    unlabelled << this << style() << m_styleChanges << orientation() << rect.size() << int(option.state)
               << option.position << option.selectedPosition << option.palette.cacheKey()
               << stylepicture::pixelRatio(*painter) << int(option.textAlignment) << painter->font()
               << painter->layoutDirection();
    PaintCache::Key key = unlabelled;
    key << option.text;
    PaintCache &cache = PaintCache::instance();
    if (const PaintCache::Entry *kept = cache.find(key)) {
        painter->drawPixmap(rect.topLeft(), kept->pixmap);
        return;
    }
    QStyleOptionHeaderV2 atOrigin(option);
    atOrigin.rect.moveTo(0, 0);
    std::shared_ptr<Shading> shaded;
    if (const PaintCache::Entry *kept = cache.find(unlabelled)) {
        shaded = std::static_pointer_cast<Shading>(kept->extra);
    } else {
        shaded = std::make_shared<Shading>(shading(*painter, atOrigin));
        cache.insert(unlabelled, {{}, {}, shaded}, PaintCache::bytes(shaded->picture));
    }
    const std::optional<PlainGlyphs::Run> run =
        shaded->plainLabelsLookDrawn == false ? std::nullopt : shaded->glyphs->layout(option.text);
    const std::optional<QPointF> place = plainLabelPlace(*painter, *shaded, atOrigin, run);
    QPixmap picture;
    if (place && shaded->plainLabelsLookDrawn) {
        picture = plainSection(*painter, *shaded, *run, *place);
    } else {
        picture = drawnSection(*painter, atOrigin);
        if (place)
            shaded->plainLabelsLookDrawn =
                plainSection(*painter, *shaded, *run, *place).toImage() == picture.toImage();
    }
    cache.insert(key, {picture, {}, {}});
    painter->drawPixmap(rect.topLeft(), picture);
}

// The section as the style's whole header draws it, shading and label.
QPixmap SheetHeader::drawnSection(const QPainter &painter, const QStyleOptionHeaderV2 &atOrigin) const
{
    return stylepicture::draw(painter, atOrigin.rect.size(), [&](QPainter &drawing) {
        drawing.setBrushOrigin(0, 0);
        drawing.setFont(painter.font());
        drawing.setLayoutDirection(painter.layoutDirection());
        style()->drawControl(QStyle::CE_HeaderSection, &atOrigin, &drawing, this);
        QStyleOptionHeaderV2 label(atOrigin);
        label.rect = style()->subElementRect(QStyle::SE_HeaderLabel, &atOrigin, this);
        if (label.rect.isValid())
            style()->drawControl(QStyle::CE_HeaderLabel, &label, &drawing, this);
    });
}

SheetHeader::Shading SheetHeader::shading(const QPainter &painter, const QStyleOptionHeaderV2 &atOrigin) const
{
    Shading made;
    made.picture = stylepicture::draw(painter, atOrigin.rect.size(), [&](QPainter &drawing) {
        drawing.setBrushOrigin(0, 0);
        style()->drawControl(QStyle::CE_HeaderSection, &atOrigin, &drawing, this);
    });
    made.labelRoom = style()->subElementRect(QStyle::SE_HeaderLabel, &atOrigin, this);
    const QBrush ink = atOrigin.palette.brush(QPalette::ButtonText);
    if (ink.style() == Qt::SolidPattern)
        made.ink = ink.color();
    made.glyphs = PlainGlyphs::forFont(painter.font());
    return made;
}

// Where the label's line goes when it can be put on the shading from the
// glyph table: a plain text, whole, unclipped, in a plain pen, unscaled, left
// to right; there it is placed as a single line of drawn text is.
std::optional<QPointF> SheetHeader::plainLabelPlace(const QPainter &painter, const Shading &shading,
                                                    const QStyleOptionHeaderV2 &option,
                                                    const std::optional<PlainGlyphs::Run> &run) const
{
    if (!run || !shading.ink.isValid() || !shading.labelRoom.isValid() || !option.icon.isNull()
        || !(option.state & QStyle::State_Enabled) || painter.layoutDirection() == Qt::RightToLeft
        || stylepicture::pixelRatio(painter) != 1.0)
        return std::nullopt;
    // The style shortens a label that its widget's font finds too wide.
    const std::optional<PlainGlyphs::Run> measured = PlainGlyphs::forFont(font())->layout(option.text);
    if (!measured || measured->size.width() > shading.labelRoom.width())
        return std::nullopt;
    const QPointF topLeft = shading.glyphs->drawnTextTopLeft(shading.labelRoom, *run, option.textAlignment);
    // A line taller than its room is clipped to it, which changes nothing where the ink stays inside.
    if (!QRectF(shading.labelRoom).contains(shading.glyphs->inkBox(topLeft, *run)))
        return std::nullopt;
    return topLeft;
}

QPixmap SheetHeader::plainSection(const QPainter &painter, const Shading &shading, const PlainGlyphs::Run &run,
                                  const QPointF &place) const
{
    // An opaque shading takes the glyphs on a copy of itself, as the drawing onto it would.
    QImage labelled = shading.picture.toImage();
    if (labelled.format() != QImage::Format_RGB32)
        return stylepicture::draw(painter, shading.picture.deviceIndependentSize().toSize(), [&](QPainter &drawing) {
            drawing.drawPixmap(0, 0, shading.picture);
            drawing.setPen(shading.ink);
            shading.glyphs->draw(drawing, place, run);
        });
    QPainter drawing(&labelled);
    drawing.setRenderHints(painter.renderHints());
    drawing.setPen(shading.ink);
    shading.glyphs->draw(drawing, place, run);
    drawing.end();
    return QPixmap::fromImage(std::move(labelled));
}

void SheetHeader::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::StyleChange)
        ++m_styleChanges;
    QHeaderView::changeEvent(event);
}
