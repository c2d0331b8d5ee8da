#pragma once
// Pictures of what a style draws, kept and copied where drawing afresh would
// cost many times the copy (a field's frame, a label's shading).

#include <QPainter>
#include <QPixmap>
#include <functional>

namespace stylepicture {

// Device pixels to the painter's pixels on what the painter paints on; pictures for it are made at this ratio.
qreal pixelRatio(const QPainter &painter);

// Whether a picture copied onto the painter lands as the drawing itself would,
// pixel for pixel; never when plain painting is asked for.
bool copiesExactly(const QPainter &painter);

// What draw paints at the origin, in size, on a transparent picture for the
// painter's device and with its render hints; a picture without transparency
// when draw covered all of it.
QPixmap draw(const QPainter &painter, const QSize &size, const std::function<void(QPainter &)> &draw);

} // namespace stylepicture
