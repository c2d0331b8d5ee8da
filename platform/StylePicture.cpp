/*
 * Draws into an offscreen pixmap matching a painter's device pixel ratio and render hints, and
 * tells whether copying that pixmap reproduces drawing directly.
 */
#include "platform/StylePicture.h"

namespace stylepicture {

bool copiesExactly(const QPainter &painter)
{
    return painter.transform().type() <= QTransform::TxTranslate && painter.opacity() == 1.0
        && painter.compositionMode() == QPainter::CompositionMode_SourceOver;
}

QPixmap draw(const QPainter &painter, const QSize &size, const std::function<void(QPainter &)> &draw)
{
    const qreal pixelRatio = painter.device()->devicePixelRatio();
    // The size is in logical pixels. At a ratio of 2, a 10×10 picture holds 20×20 device pixels.
    QPixmap picture(size * pixelRatio);
    picture.setDevicePixelRatio(pixelRatio);
    picture.fill(Qt::transparent);
    QPainter drawing(&picture);
    drawing.setRenderHints(painter.renderHints());
    draw(drawing);
    drawing.end();
    return picture;
}

} // namespace stylepicture
