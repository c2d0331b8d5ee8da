#include "fastpaint/GlyphStamps.h"

#include "fastpaint/StylePicture.h"

#include <QGlyphRun>
#include <QPaintEngine>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// Pixels past a glyph's ink that its antialiasing and hinting may reach.
constexpr int Margin = 1;
// Many pages of readings' glyphs; fonts and colours changed again and again would make more without end.
constexpr qsizetype MostStamps = 4096;

// A faint edge on a near colour can blend back to the colour itself, and so
// not show in the stamp: with this much between ink and background, all the
// glyph touches shows.
bool contrasting(QRgb ink, QRgb background)
{
    const int most = std::max({std::abs(qRed(ink) - qRed(background)), std::abs(qGreen(ink) - qGreen(background)),
                               std::abs(qBlue(ink) - qBlue(background))});
    return qAlpha(ink) == 255 && qAlpha(background) == 255 && most >= 192;
}

// The image under the painter, when a copy onto it lands as the painter's own
// drawing would: unscaled, whole pixels apart from the painter's coordinates,
// plainly painted over, in a solid pen, and not shared with another image.
QImage *copyTarget(QPainter &painter)
{
    QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice()
        || engine->paintDevice()->devType() != QInternal::Image)
        return nullptr;
    auto *image = static_cast<QImage *>(engine->paintDevice());
    const QTransform &device = painter.deviceTransform();
    if ((image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied)
        || !image->isDetached() || image->devicePixelRatio() != 1.0 || !stylepicture::copiesExactly(painter)
        || device.type() > QTransform::TxTranslate || device.dx() != std::trunc(device.dx())
        || device.dy() != std::trunc(device.dy()) || painter.pen().brush().style() != Qt::SolidPattern
        || painter.pen().brush().transform().type() != QTransform::TxNone)
        return nullptr;
    return image;
}

// Where the painter may paint on the image: the system's clip and its own.
QRegion paintable(QPainter &painter, const QImage &image, const QPoint &offset)
{
    QRegion region = painter.paintEngine()->systemClip();
    if (region.isEmpty())
        region = image.rect();
    if (painter.hasClipping())
        region &= painter.clipRegion().translated(offset);
    return region;
}

bool inside(const QRect &outer, const QRect &box)
{
    return box.left() >= outer.left() && box.top() >= outer.top() && box.right() <= outer.right()
        && box.bottom() <= outer.bottom();
}

bool within(const QRegion &region, const QRect &box)
{
    return std::any_of(region.begin(), region.end(), [&](const QRect &part) { return inside(part, box); });
}

} // namespace

qsizetype GlyphStamps::made() const
{
    return std::count_if(m_stamps.cbegin(), m_stamps.cend(), [](const Stamp &each) { return each.made; });
}

QRect GlyphStamps::area(quint32 index) const
{
    if (const auto known = m_areas.constFind(index); known != m_areas.cend())
        return *known;
    const QRectF ink = m_font.boundingRect(index);
    // A fraction of a pixel to the right and down can move the ink a pixel further.
    const QRect around = ink.isEmpty() ? QRect()
                                       : QRect(QPoint(int(std::floor(ink.left())) - Margin,
                                                      int(std::floor(ink.top())) - Margin),
                                               QPoint(int(std::ceil(ink.right())) + Margin,
                                                      int(std::ceil(ink.bottom())) + Margin));
    if (m_areas.size() >= MostStamps)
        m_areas.clear();
    return *m_areas.insert(index, around);
}

const GlyphStamps::Stamp &GlyphStamps::stamp(const Key &key, QImage::Format format, QPainter::RenderHints hints) const
{
    // A glyph met once, such as a label's on a first page, is left to the
    // painter: making its stamp costs several blends, so it is made the second time.
    auto known = m_stamps.find(key);
    if (known == m_stamps.end()) {
        if (m_stamps.size() >= MostStamps)
            m_stamps.clear();
        return *m_stamps.insert(key, Stamp());
    }
    if (known->made)
        return *known;
    const QRect around = area(key.index);
    QImage pixels(around.size(), format);
    pixels.fill(key.background);
    {
        QPainter drawing(&pixels);
        drawing.setRenderHints(hints);
        drawing.setPen(QColor::fromRgba(key.ink));
        const QPointF origin(-around.x() + (key.fraction & 63) / 64.0, -around.y() + (key.fraction >> 6) / 64.0);
        QGlyphRun run;
        run.setRawFont(m_font);
        run.setRawData(&key.index, &origin, 1);
        drawing.drawGlyphRun(QPointF(), run);
    }
    Stamp &made = *known;
    made.made = true;
    bool onEdge = false;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            if (line[x] == key.background)
                continue;
            onEdge = onEdge || x == 0 || y == 0 || x == pixels.width() - 1 || y == pixels.height() - 1;
            made.inked.append({qint16(x + around.x()), qint16(y + around.y()), line[x]});
            made.inkedBox |= QRect(x + around.x(), y + around.y(), 1, 1);
        }
    }
    // Ink on the picture's edge may have gone past it.
    made.usable = !made.inked.isEmpty() && !onEdge;
    return made;
}

void GlyphStamps::draw(QPainter &painter, const quint32 *indexes, const QPointF *positions, int count) const
{
    // Glyphs left to the painter, drawn before any copy that comes after them.
    QVarLengthArray<quint32, 64> leftIndexes;
    QVarLengthArray<QPointF, 64> leftPositions;
    const auto drawLeft = [&] {
        if (leftIndexes.isEmpty())
            return;
        QGlyphRun run;
        run.setRawFont(m_font);
        run.setRawData(leftIndexes.constData(), leftPositions.constData(), int(leftIndexes.size()));
        painter.drawGlyphRun(QPointF(), run);
        leftIndexes.clear();
        leftPositions.clear();
    };
    const auto leave = [&](int i) {
        leftIndexes.append(indexes[i]);
        leftPositions.append(positions[i]);
    };

    QImage *target = copyTarget(painter);
    const QRgb ink = painter.pen().color().rgba();
    if (!target || qAlpha(ink) != 255) {
        for (int i = 0; i < count; ++i)
            leave(i);
        drawLeft();
        return;
    }
    // Not shared, the image is written without detaching it.
    auto *const bits = const_cast<uchar *>(target->constBits());
    const qsizetype stride = target->bytesPerLine() / qsizetype(sizeof(QRgb));
    const auto pixel = [&](int x, int y) -> QRgb & { return reinterpret_cast<QRgb *>(bits)[y * stride + x]; };
    const QRect image = target->rect();
    const QPoint offset(int(painter.deviceTransform().dx()), int(painter.deviceTransform().dy()));
    const QRegion clip = paintable(painter, *target, offset);
    const auto look = quint16(int(target->format()) | painter.renderHints().toInt() << 6);
    for (int i = 0; i < count; ++i) {
        // In the painter's 64ths of a pixel, as it takes a glyph's place.
        const qint64 x64 = qint64((positions[i].x() + offset.x()) * 64);
        const qint64 y64 = qint64((positions[i].y() + offset.y()) * 64);
        const QRect around = area(indexes[i]);
        const QPoint origin(int(x64 >> 6), int(y64 >> 6));
        if (around.isEmpty() || x64 < 0 || y64 < 0 || !inside(image, around.translated(origin))) {
            leave(i);
            continue;
        }
        drawLeft();
        // The colour around the ink: two corners of its margin alike, where a
        // neighbour's ink reaches seldom.
        const QRect box = around.translated(origin);
        const QRgb corners[] = {pixel(box.left(), box.top()), pixel(box.right(), box.bottom()),
                                pixel(box.right(), box.top()), pixel(box.left(), box.bottom())};
        const QRgb background = corners[0] == corners[1] || corners[0] == corners[2] || corners[0] == corners[3]
            ? corners[0]
            : corners[1];
        if (!contrasting(ink, background)) {
            leave(i);
            continue;
        }
        const Stamp &made = stamp(Key{indexes[i], quint16((x64 & 63) | (y64 & 63) << 6), look, ink, background},
                                  target->format(), painter.renderHints());
        // All the glyph inks must land inside the clip, on its background, not on another glyph's ink.
        if (!made.usable || !within(clip, made.inkedBox.translated(origin))
            || !std::all_of(made.inked.cbegin(), made.inked.cend(), [&](const Inked &each) {
                   return pixel(origin.x() + each.x, origin.y() + each.y) == background;
               })) {
            leave(i);
            continue;
        }
        for (const Inked &each : made.inked)
            pixel(origin.x() + each.x, origin.y() + each.y) = each.pixel;
    }
    drawLeft();
}
