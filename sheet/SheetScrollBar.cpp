/*
 * Paints the scroll bar from cached pictures keyed on everything in the style option that shapes
 * the drawing: size, state, direction, palette, range, position, steps and device pixel ratio. On
 * a miss the style draws the bar at the origin into a new picture through stylepicture::draw; the
 * picture is stored and copied into place. The style draws directly instead while the pointer is
 * over the bar, its slider is down, any mouse button is held anywhere, or the painter cannot
 * reproduce a copy exactly. The cache is emptied whole once it holds 64 pictures.
 */
#include "sheet/SheetScrollBar.h"

#include "platform/StylePicture.h"

#include <QGuiApplication>
#include <QPainter>
#include <QStyleOptionSlider>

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
    // Hashes every field that operator== compares, so equal keys always hash alike.
    return qHashMulti(seed, key.size.width(), key.size.height(), key.state, key.direction, key.palette, key.minimum,
                      key.maximum, key.position, key.value, key.singleStep, key.pageStep, key.upsideDown,
                      key.pixelRatio);
}

SheetScrollBar::SheetScrollBar(Qt::Orientation orientation, QWidget *parent) : QScrollBar(orientation, parent) {}

void SheetScrollBar::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (underMouse() || isSliderDown() || QGuiApplication::mouseButtons() != Qt::NoButton
        || !stylepicture::copiesExactly(painter)) {
        // The painter must end before the base class opens its own on the same widget, since a
        // widget takes only one active painter.
        painter.end();
        QScrollBar::paintEvent(event);
        return;
    }
    // As QScrollBar draws itself with no part hovered or pressed.
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    // No part shows as hovered or pressed, matching the states in which the cached path runs.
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
                     painter.device()->devicePixelRatio()};
    auto found = m_bars.constFind(key);
    if (found == m_bars.constEnd()) {
        // The whole cache is dropped rather than one entry: the 65th new look starts a fresh
        // cache.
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
