/*
 * Caches the line-edit panel as a pixmap, keyed by everything that changes its look. drawPrimitive
 * draws a missing panel once, with the base style at the origin, stores it, and copies it to the
 * field's rectangle. Other elements, empty rectangles and painters that
 * stylepicture::copiesExactly rejects go straight to the base style. applyTo gives a list of
 * fields one shared instance.
 */
#include "platform/CachedPanelStyle.h"

#include "platform/StylePicture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionFrame>

namespace {
// Sizes, focus, window activation and palettes make a handful of panels;
// palettes changed again and again would make more without end.
constexpr qsizetype MaxPanels = 64;
} // namespace

bool operator==(const CachedPanelStyle::PanelKey &a, const CachedPanelStyle::PanelKey &b)
{
    // Equality compares every field that qHash mixes, so equal keys hash alike, as QHash requires.
    return a.palette == b.palette && a.group == b.group && a.state == b.state && a.direction == b.direction
        && a.size == b.size && a.pixelRatio == b.pixelRatio && a.lineWidth == b.lineWidth
        && a.midLineWidth == b.midLineWidth && a.features == b.features && a.hints == b.hints;
}

size_t qHash(const CachedPanelStyle::PanelKey &key, size_t seed)
{
    return qHashMulti(seed, key.palette, key.group, key.state, key.direction, key.size.width(), key.size.height(),
                      key.pixelRatio, key.lineWidth, key.midLineWidth, key.features, key.hints);
}

CachedPanelStyle::CachedPanelStyle(QStyle *base) : QProxyStyle(base) {}

void CachedPanelStyle::applyTo(const QList<QLineEdit *> &fields, QObject *owner)
{
    // The style is made again from its name; when the factory does not know that name, the fields
    // keep the style they have.
    const QString kind = QApplication::style()->name();
    if (!QStyleFactory::keys().contains(kind, Qt::CaseInsensitive))
        return;
    auto *style = new CachedPanelStyle(QStyleFactory::create(kind));
    style->setParent(owner);
    for (QLineEdit *field : fields)
        field->setStyle(style);
}

void CachedPanelStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                     const QWidget *widget) const
{
    const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
    if (element != PE_PanelLineEdit || !frame || option->rect.isEmpty() || !stylepicture::copiesExactly(*painter)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const PanelKey key{frame->palette.cacheKey(),
                       int(frame->palette.currentColorGroup()),
                       int(frame->state),
                       int(frame->direction),
                       frame->rect.size(),
                       painter->device()->devicePixelRatio(),
                       frame->lineWidth,
                       frame->midLineWidth,
                       int(frame->features),
                       int(painter->renderHints())};
    auto found = m_panels.constFind(key);
    if (found == m_panels.constEnd()) {
        // At the limit the whole cache is emptied, not one entry, and panels are then drawn afresh
        // as they come.
        if (m_panels.size() >= MaxPanels)
            m_panels.clear();
        // Drawing at the origin lets one pixmap serve a size at any position: a 120 by 24 field at
        // (10,40) is drawn at (0,0) and copied to (10,40).
        QStyleOptionFrame atOrigin(*frame);
        atOrigin.rect.moveTo(0, 0);
        found = m_panels.insert(key, stylepicture::draw(*painter, frame->rect.size(), [&](QPainter &drawing) {
            QProxyStyle::drawPrimitive(element, &atOrigin, &drawing, widget);
        }));
    }
    painter->drawPixmap(frame->rect.topLeft(), *found);
}
