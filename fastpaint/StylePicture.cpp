#include "fastpaint/StylePicture.h"

#include "fastpaint/PlainPainting.h"

#include <QPaintEngine>

#include <algorithm>
#include <cmath>

namespace stylepicture {

qreal pixelRatio(const QPainter &painter)
{
    // A widget's painter paints on its window's image, or on whatever it is rendered into.
    const QPaintEngine *engine = painter.paintEngine();
    const QPaintDevice *target = engine && engine->paintDevice() ? engine->paintDevice() : painter.device();
    return target ? target->devicePixelRatio() : 1.0;
}

bool copiesExactly(const QPainter &painter)
{
    // At a ratio such as 1.5 a widget's edges fall between pixels, where a picture and a drawing round apart.
    const qreal ratio = pixelRatio(painter);
    return !fastpaint::plainPainting() && painter.transform().type() <= QTransform::TxTranslate && painter.opacity() == 1.0
        && painter.compositionMode() == QPainter::CompositionMode_SourceOver && ratio == std::trunc(ratio);
}

QPixmap draw(const QPainter &painter, const QSize &size, const std::function<void(QPainter &)> &draw)
{
    const qreal pixelRatio = stylepicture::pixelRatio(painter);
    QPixmap picture(size * pixelRatio);
    picture.setDevicePixelRatio(pixelRatio);
    picture.fill(Qt::transparent);
    QPainter drawing(&picture);
    drawing.setRenderHints(painter.renderHints());
    draw(drawing);
    drawing.end();
    // Wholly covered, it is copied row by row instead of blended pixel by pixel, to the same pixels.
    QImage drawn = picture.toImage();
    if (drawn.format() != QImage::Format_ARGB32_Premultiplied)
        return picture;
    for (int y = 0; y < drawn.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(drawn.constScanLine(y));
        if (!std::all_of(row, row + drawn.width(), [](QRgb pixel) { return qAlpha(pixel) == 255; }))
            return picture;
    }
    // An opaque premultiplied pixel is its RGB32 self: the image is relabelled, not converted.
    picture = QPixmap();
    drawn.reinterpretAsFormat(QImage::Format_RGB32);
    QPixmap opaque = QPixmap::fromImage(std::move(drawn));
    opaque.setDevicePixelRatio(pixelRatio);
    return opaque;
}

} // namespace stylepicture
