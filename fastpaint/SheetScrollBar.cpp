/*
 * Paints a scroll bar from cached pictures of the style's drawing whenever it is not hovered, held
 * or under a pressed button and the painter copies exactly. paintEvent first tries paintFromParts,
 * which keeps one groove picture and one slider picture per partsKey, whatever the slider's
 * position, and copies the slider onto the groove where it now stands. The parts are checked once,
 * by comparing the style's drawing at a second position with the groove plus the copied slider on
 * the bar's background colour. Otherwise one picture of the whole bar is cached per slider
 * position and value. Every picture is drawn at the origin and placed at the bar's top-left.
 */
#include "fastpaint/SheetScrollBar.h"

#include "fastpaint/StylePicture.h"

#include <QGuiApplication>
#include <QPainter>
#include <QStyleOptionSlider>
#include <optional>

SheetScrollBar::SheetScrollBar(Qt::Orientation orientation, QWidget *parent) : QScrollBar(orientation, parent) {}

// The key includes the pixel ratio, so a picture made at one ratio is never copied at another;
// callers that need the position add it themselves.
PaintCache::Key SheetScrollBar::partsKey(const char *kind, const QStyleOptionSlider &option,
                                         const QPainter &painter) const
{
    PaintCache::Key key(kind);
    key << this << style() << option.orientation << option.rect.size() << int(option.state) << option.direction
        << option.palette.cacheKey() << option.minimum << option.maximum << option.singleStep << option.pageStep
        << option.upsideDown << stylepicture::pixelRatio(painter);
    return key;
}

namespace {
// How far a style may draw the slider beyond its rectangle.
constexpr int SliderMargin = 1;

// Both sides of a comparison go through this, so pictures with transparency are compared as they
// would look over the bar's background; the image has the pixmap's device-pixel size and carries
// its ratio.
QImage composed(const QPixmap &like, const QColor &under, const std::function<void(QPainter &)> &draw)
{
    QImage image(like.size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(like.devicePixelRatio());
    image.fill(under);
    QPainter painter(&image);
    draw(painter);
    return image;
}
} // namespace

// Paints the bar as its groove with the slider copied onto it, when the slider
// stands clear of the groove's ends (where a style may join it to the
// buttons) and such a copy was seen to land as the style's own drawing.
bool SheetScrollBar::paintFromParts(QPainter &painter, const QStyleOptionSlider &option)
{
    // Only a non-empty slider lying more than SliderMargin pixels inside both ends of the groove
    // counts: with the groove's left at 16, a slider at 17 fails, since 17 is not greater than 17.
    const auto clearSlider = [this](const QStyleOptionSlider &at) -> std::optional<QRect> {
        const QRect slider = style()->subControlRect(QStyle::CC_ScrollBar, &at, QStyle::SC_ScrollBarSlider, this);
        const QRect groove = style()->subControlRect(QStyle::CC_ScrollBar, &at, QStyle::SC_ScrollBarGroove, this);
        const bool clear =
            at.orientation == Qt::Horizontal
                ? slider.left() > groove.left() + SliderMargin && slider.right() < groove.right() - SliderMargin
                : slider.top() > groove.top() + SliderMargin && slider.bottom() < groove.bottom() - SliderMargin;
        if (!clear || slider.isEmpty())
            return std::nullopt;
        return slider;
    };
    // Pictures are drawn at the origin; the real place is added only when copying.
    QStyleOptionSlider atOrigin(option);
    atOrigin.rect.moveTo(0, 0);
    const std::optional<QRect> slider = clearSlider(atOrigin);
    if (!slider)
        return false;
    // One entry per key, shared by every slider position; found stays null until the first paint
    // makes it.
    const PaintCache::Key anywhere = partsKey("scroll bar parts", option, painter);
    std::shared_ptr<Parts> found;
    if (const PaintCache::Entry *kept = PaintCache::instance().find(anywhere))
        found = std::static_pointer_cast<Parts>(kept->extra);
    const qreal pixelRatio = stylepicture::pixelRatio(painter);
    // Copies the slider's rectangle grown by SliderMargin on each side, shifted so sliderAt's
    // top-left lands on to; the source is in device pixels, so at ratio 2 a from of (3,39,18,32)
    // reads (6,78,36,64).
    const auto copySlider = [pixelRatio](QPainter &onto, const Parts &parts, const QPoint &to) {
        const QRect from = parts.sliderAt.adjusted(-SliderMargin, -SliderMargin, SliderMargin, SliderMargin);
        onto.drawPixmap(QRectF(from.translated(to - parts.sliderAt.topLeft())), parts.slider,
                        QRectF(from.x() * pixelRatio, from.y() * pixelRatio, from.width() * pixelRatio,
                               from.height() * pixelRatio));
    };
    if (!found) {
        // Draws only the given sub-controls of the bar, at the origin, into a picture of the bar's
        // size.
        const auto drawn = [&](const QStyleOptionSlider &at, QStyle::SubControls parts) {
            QStyleOptionSlider only(at);
            only.subControls = parts;
            return stylepicture::draw(painter, option.rect.size(), [&](QPainter &drawing) {
                style()->drawComplexControl(QStyle::CC_ScrollBar, &only, &drawing, this);
            });
        };
        found = std::make_shared<Parts>();
        Parts &parts = *found;
        parts.groove =
            drawn(atOrigin, QStyle::SubControls(QStyle::SC_All) & ~QStyle::SubControls(QStyle::SC_ScrollBarSlider));
        parts.slider = drawn(atOrigin, QStyle::SC_ScrollBarSlider);
        parts.sliderAt = *slider;
        // Seen once against the style's own drawing at another position, on the colour the bar stands on.
        QStyleOptionSlider elsewhere(atOrigin);
        // The check position lies in the other half of the range: with 0 to 100 and the slider at
        // 10, 10 is below 50, so it goes to 75.
        const int range = option.maximum - option.minimum;
        elsewhere.sliderPosition = elsewhere.sliderValue =
            option.minimum + (option.sliderPosition - option.minimum < range / 2 ? range * 3 / 4 : range / 4);
        const std::optional<QRect> there = clearSlider(elsewhere);
        // Without a clear slider of the same size at a different place there is nothing to
        // compare, and landExactly stays false.
        if (there && there->size() == slider->size() && there->topLeft() != slider->topLeft()) {
            const QPixmap whole = drawn(elsewhere, QStyle::SC_All);
            const QColor under = palette().color(backgroundRole());
            parts.landExactly = composed(whole, under, [&](QPainter &onto) { onto.drawPixmap(0, 0, whole); })
                                == composed(whole, under, [&](QPainter &onto) {
                                       onto.drawPixmap(0, 0, parts.groove);
                                       copySlider(onto, parts, there->topLeft());
                                   });
        }
        // Stored even when the copy did not match, so the comparison runs once per key and later
        // paints fall back at the check below.
        PaintCache::instance().insert(anywhere, {{}, {}, found},
                                      PaintCache::bytes(parts.groove) + PaintCache::bytes(parts.slider));
    }
    // Parts whose slider picture has another size than the slider now has are not used.
    if (!found->landExactly || found->sliderAt.size() != slider->size())
        return false;
    painter.drawPixmap(option.rect.topLeft(), found->groove);
    copySlider(painter, *found, slider->topLeft() + option.rect.topLeft());
    return true;
}

void SheetScrollBar::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // The painter is ended first because QScrollBar::paintEvent opens its own painter on the
    // widget.
    if (underMouse() || isSliderDown() || QGuiApplication::mouseButtons() != Qt::NoButton
        || !stylepicture::copiesExactly(painter)) {
        painter.end();
        QScrollBar::paintEvent(event);
        return;
    }
    // As QScrollBar draws itself with no part hovered or pressed.
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    if (paintFromParts(painter, option))
        return;
    // The fallback key adds position and value, so each position gets its own whole picture.
    PaintCache::Key key = partsKey("scroll bar", option, painter);
    key << option.sliderPosition << option.sliderValue;
    QPixmap bar;
    if (const PaintCache::Entry *kept = PaintCache::instance().find(key)) {
        bar = kept->pixmap;
    } else {
        QStyleOptionSlider atOrigin(option);
        atOrigin.rect.moveTo(0, 0);
        bar = stylepicture::draw(painter, option.rect.size(), [&](QPainter &drawing) {
            style()->drawComplexControl(QStyle::CC_ScrollBar, &atOrigin, &drawing, this);
        });
        PaintCache::instance().insert(key, {bar, {}, {}});
    }
    painter.drawPixmap(option.rect.topLeft(), bar);
}
