#include "fastpaint/CachedLookStyle.h"

#include "fastpaint/PlainPainting.h"
#include "fastpaint/StylePicture.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionFrame>
#include <QStyleOptionProgressBar>
#include <QWidget>

namespace {
// Sizes, focus, window activation and palettes make a handful of looks;
// palettes changed again and again would make more without end.
constexpr qsizetype MaxLooks = 64;

// The look kept under key, drawn by draw at the origin of a picture of size when not kept yet.
template <typename Key>
const QPixmap &keptLook(QHash<Key, QPixmap> &looks, const Key &key, const QPainter &painter, const QSize &size,
                    const std::function<void(QPainter &)> &draw)
{
    auto found = looks.constFind(key);
    if (found == looks.constEnd()) {
        if (looks.size() >= MaxLooks)
            looks.clear();
        found = looks.insert(key, stylepicture::draw(painter, size, draw));
    }
    return *found;
}
} // namespace

CachedLookStyle::LookKey::LookKey(const QStyleOption &option, const QPainter &painter)
    : palette(option.palette.cacheKey()), group(int(option.palette.currentColorGroup())), state(int(option.state)),
      direction(int(option.direction)), size(option.rect.size()), pixelRatio(stylepicture::pixelRatio(painter)),
      hints(int(painter.renderHints()))
{
}

bool operator==(const CachedLookStyle::LookKey &a, const CachedLookStyle::LookKey &b)
{
    return a.palette == b.palette && a.group == b.group && a.state == b.state && a.direction == b.direction
        && a.size == b.size && a.pixelRatio == b.pixelRatio && a.hints == b.hints;
}

size_t qHash(const CachedLookStyle::LookKey &key, size_t seed)
{
    return qHashMulti(seed, key.palette, key.group, key.state, key.direction, key.size.width(), key.size.height(),
                      key.pixelRatio, key.hints);
}

bool operator==(const CachedLookStyle::PanelKey &a, const CachedLookStyle::PanelKey &b)
{
    return a.look == b.look && a.lineWidth == b.lineWidth && a.midLineWidth == b.midLineWidth
        && a.features == b.features;
}

size_t qHash(const CachedLookStyle::PanelKey &key, size_t seed)
{
    return qHashMulti(seed, key.look, key.lineWidth, key.midLineWidth, key.features);
}

bool operator==(const CachedLookStyle::BarKey &a, const CachedLookStyle::BarKey &b)
{
    return a.look == b.look && a.minimum == b.minimum && a.maximum == b.maximum && a.progress == b.progress
        && a.text == b.text && a.textAlignment == b.textAlignment && a.textVisible == b.textVisible
        && a.invertedAppearance == b.invertedAppearance && a.bottomToTop == b.bottomToTop && a.font == b.font;
}

size_t qHash(const CachedLookStyle::BarKey &key, size_t seed)
{
    return qHashMulti(seed, key.look, key.minimum, key.maximum, key.progress, key.text, key.textAlignment,
                      key.textVisible, key.invertedAppearance, key.bottomToTop, key.font);
}

CachedLookStyle::CachedLookStyle(QStyle *base) : QProxyStyle(base) {}

void CachedLookStyle::applyTo(const QList<QWidget *> &widgets, QObject *owner)
{
    if (fastpaint::plainPainting())
        return;
    const QString kind = QApplication::style()->name();
    if (!QStyleFactory::keys().contains(kind, Qt::CaseInsensitive))
        return;
    auto *style = new CachedLookStyle(QStyleFactory::create(kind));
    style->setParent(owner);
    for (QWidget *widget : widgets)
        widget->setStyle(style);
}

void CachedLookStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                     const QWidget *widget) const
{
    const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
    if (element != PE_PanelLineEdit || !frame || option->rect.isEmpty() || !stylepicture::copiesExactly(*painter)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const PanelKey key{LookKey(*frame, *painter), frame->lineWidth, frame->midLineWidth, int(frame->features)};
    QStyleOptionFrame atOrigin(*frame);
    atOrigin.rect.moveTo(0, 0);
    painter->drawPixmap(frame->rect.topLeft(),
                        keptLook(m_panels, key, *painter, frame->rect.size(), [&](QPainter &drawing) {
        QProxyStyle::drawPrimitive(element, &atOrigin, &drawing, widget);
    }));
}

void CachedLookStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                  const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionProgressBar *>(option);
    // The empty and the full bar are kept; a bar on its way is drawn a few times a command at most, and a
    // busy bar (no range) is animated, each frame drawn afresh.
    const bool kept = bar && (bar->progress == bar->minimum || bar->progress == bar->maximum)
                      && !(bar->minimum == 0 && bar->maximum == 0);
    if (element != CE_ProgressBar || !kept || option->rect.isEmpty() || !stylepicture::copiesExactly(*painter)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const BarKey key{LookKey(*bar, *painter),
                     bar->minimum,
                     bar->maximum,
                     bar->progress,
                     bar->text,
                     int(bar->textAlignment),
                     bar->textVisible,
                     bar->invertedAppearance,
                     bar->bottomToTop,
                     painter->font()};
    QStyleOptionProgressBar atOrigin(*bar);
    atOrigin.rect.moveTo(0, 0);
    painter->drawPixmap(bar->rect.topLeft(), keptLook(m_bars, key, *painter, bar->rect.size(), [&](QPainter &drawing) {
        drawing.setFont(painter->font());
        QProxyStyle::drawControl(element, &atOrigin, &drawing, widget);
    }));
}
