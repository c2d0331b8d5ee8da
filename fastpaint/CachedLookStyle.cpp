#include "fastpaint/CachedLookStyle.h"

#include "fastpaint/PaintCache.h"
#include "fastpaint/PlainPainting.h"
#include "fastpaint/StylePicture.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionFrame>
#include <QStyleOptionProgressBar>
#include <QWidget>

namespace {
// The look kept under key, drawn by draw at the origin of a picture of size when not kept yet.
QPixmap keptLook(const PaintCache::Key &key, const QPainter &painter, const QSize &size,
                 const std::function<void(QPainter &)> &draw)
{
    PaintCache &cache = PaintCache::instance();
    if (const PaintCache::Entry *kept = cache.find(key))
        return kept->pixmap;
    QPixmap look = stylepicture::draw(painter, size, draw);
    cache.insert(key, {look, {}, {}});
    return look;
}

// What any kept look depends on: the style, the option's palette, state,
// direction and size, and the painter's device and hints.
PaintCache::Key lookKey(const char *kind, const QStyle *style, const QStyleOption &option, const QPainter &painter)
{
    PaintCache::Key key(kind);
    key << style << option.palette.cacheKey() << option.palette.currentColorGroup() << int(option.state)
        << option.direction << option.rect.size() << stylepicture::pixelRatio(painter) << int(painter.renderHints());
    return key;
}
} // namespace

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
    PaintCache::Key key = lookKey("panel", this, *frame, *painter);
    key << frame->lineWidth << frame->midLineWidth << int(frame->features);
    QStyleOptionFrame atOrigin(*frame);
    atOrigin.rect.moveTo(0, 0);
    painter->drawPixmap(frame->rect.topLeft(),
                        keptLook(key, *painter, frame->rect.size(), [&](QPainter &drawing) {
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
    PaintCache::Key key = lookKey("progress bar", this, *bar, *painter);
    key << bar->minimum << bar->maximum << bar->progress << bar->text << int(bar->textAlignment) << bar->textVisible
        << bar->invertedAppearance << bar->bottomToTop << painter->font();
    QStyleOptionProgressBar atOrigin(*bar);
    atOrigin.rect.moveTo(0, 0);
    painter->drawPixmap(bar->rect.topLeft(), keptLook(key, *painter, bar->rect.size(), [&](QPainter &drawing) {
        drawing.setFont(painter->font());
        QProxyStyle::drawControl(element, &atOrigin, &drawing, widget);
    }));
}
