#include "fastpaint/SheetScrollBar.h"

#include "fastpaint/StylePicture.h"

#include <QGuiApplication>
#include <QPainter>
#include <QStyleOptionSlider>
#include <optional>

namespace {
// A bar's look at the positions a page step or a scroll visits.
constexpr qsizetype MaxBars = 64;
} // namespace

bool operator==(const SheetScrollBar::BarKey &a, const SheetScrollBar::BarKey &b)
{
    return a.size == b.size && a.state == b.state && a.direction == b.direction && a.palette == b.palette
           && a.minimum == b.minimum && a.maximum == b.maximum && a.position == b.position && a.value == b.value
           && a.singleStep == b.singleStep && a.pageStep == b.pageStep && a.upsideDown == b.upsideDown
           && a.pixelRatio == b.pixelRatio;
}

size_t qHash(const SheetScrollBar::BarKey &key, size_t seed)
{
    return qHashMulti(seed, key.size.width(), key.size.height(), key.state, key.direction, key.palette, key.minimum,
                      key.maximum, key.position, key.value, key.singleStep, key.pageStep, key.upsideDown,
                      key.pixelRatio);
}

SheetScrollBar::SheetScrollBar(Qt::Orientation orientation, QWidget *parent) : QScrollBar(orientation, parent) {}

namespace {
// How far a style may draw the slider beyond its rectangle.
constexpr int SliderMargin = 1;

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
bool SheetScrollBar::paintFromParts(QPainter &painter, const QStyleOptionSlider &option, const BarKey &key)
{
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
    QStyleOptionSlider atOrigin(option);
    atOrigin.rect.moveTo(0, 0);
    const std::optional<QRect> slider = clearSlider(atOrigin);
    if (!slider)
        return false;
    BarKey anywhere = key;
    anywhere.position = anywhere.value = 0;
    auto found = m_parts.find(anywhere);
    const qreal pixelRatio = stylepicture::pixelRatio(painter);
    const auto copySlider = [pixelRatio](QPainter &onto, const Parts &parts, const QPoint &to) {
        const QRect from = parts.sliderAt.adjusted(-SliderMargin, -SliderMargin, SliderMargin, SliderMargin);
        onto.drawPixmap(QRectF(from.translated(to - parts.sliderAt.topLeft())), parts.slider,
                        QRectF(from.x() * pixelRatio, from.y() * pixelRatio, from.width() * pixelRatio,
                               from.height() * pixelRatio));
    };
    if (found == m_parts.end()) {
        if (m_parts.size() >= MaxBars)
            m_parts.clear();
        const auto drawn = [&](const QStyleOptionSlider &at, QStyle::SubControls parts) {
            QStyleOptionSlider only(at);
            only.subControls = parts;
            return stylepicture::draw(painter, option.rect.size(), [&](QPainter &drawing) {
                style()->drawComplexControl(QStyle::CC_ScrollBar, &only, &drawing, this);
            });
        };
        Parts parts;
        parts.groove =
            drawn(atOrigin, QStyle::SubControls(QStyle::SC_All) & ~QStyle::SubControls(QStyle::SC_ScrollBarSlider));
        parts.slider = drawn(atOrigin, QStyle::SC_ScrollBarSlider);
        parts.sliderAt = *slider;
        // Seen once against the style's own drawing at another position, on the colour the bar stands on.
        QStyleOptionSlider elsewhere(atOrigin);
        const int range = option.maximum - option.minimum;
        elsewhere.sliderPosition = elsewhere.sliderValue =
            option.minimum + (option.sliderPosition - option.minimum < range / 2 ? range * 3 / 4 : range / 4);
        const std::optional<QRect> there = clearSlider(elsewhere);
        if (there && there->size() == slider->size() && there->topLeft() != slider->topLeft()) {
            const QPixmap whole = drawn(elsewhere, QStyle::SC_All);
            const QColor under = palette().color(backgroundRole());
            parts.landExactly = composed(whole, under, [&](QPainter &onto) { onto.drawPixmap(0, 0, whole); })
                                == composed(whole, under, [&](QPainter &onto) {
                                       onto.drawPixmap(0, 0, parts.groove);
                                       copySlider(onto, parts, there->topLeft());
                                   });
        }
        found = m_parts.insert(anywhere, parts);
    }
    if (!found->landExactly || found->sliderAt.size() != slider->size())
        return false;
    painter.drawPixmap(option.rect.topLeft(), found->groove);
    copySlider(painter, *found, slider->topLeft() + option.rect.topLeft());
    return true;
}

void SheetScrollBar::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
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
    const BarKey key{option.rect.size(),
                     int(option.state),
                     int(option.direction),
                     option.palette.cacheKey(),
                     option.minimum,
                     option.maximum,
                     option.sliderPosition,
                     option.sliderValue,
                     option.singleStep,
                     option.pageStep,
                     option.upsideDown,
                     stylepicture::pixelRatio(painter)};
    if (paintFromParts(painter, option, key))
        return;
    auto found = m_bars.constFind(key);
    if (found == m_bars.constEnd()) {
        if (m_bars.size() >= MaxBars)
            m_bars.clear();
        QStyleOptionSlider atOrigin(option);
        atOrigin.rect.moveTo(0, 0);
        found = m_bars.insert(key, stylepicture::draw(painter, option.rect.size(), [&](QPainter &drawing) {
            style()->drawComplexControl(QStyle::CC_ScrollBar, &atOrigin, &drawing, this);
        }));
    }
    painter.drawPixmap(option.rect.topLeft(), *found);
}
