#pragma once
// Glyphs copied instead of blended. A glyph the painter once drew in an ink
// on a flat colour, at a fraction of a pixel, is kept as the pixels it made,
// and put down again wherever it lands at that fraction on that colour:
// blending each glyph's coverage was most of the cost of drawing a page of
// readings. A glyph that would land on anything but its colour, cross a clip,
// or miss the plain image a window is painted on, is drawn by the painter as
// before, in its turn, so the pixels are the painter's own either way.

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QRect>
#include <QVector>

class GlyphStamps {
public:
    explicit GlyphStamps(const QRawFont &font) : m_font(font) {}

    // Draws the glyphs, their baselines' origins at positions in the
    // painter's coordinates, in the painter's pen, as drawGlyphRun does.
    void draw(QPainter &painter, const quint32 *indexes, const QPointF *positions, int count) const;

    // Stamps made, for tests.
    qsizetype made() const;

private:
    struct Key {
        quint32 index;
        quint16 fraction; // of the origin's pixel, in the painter's 64ths across and down
        quint16 look; // the image's format and the painter's render hints
        QRgb ink;
        QRgb background;
        friend bool operator==(const Key &a, const Key &b)
        {
            return a.index == b.index && a.fraction == b.fraction && a.look == b.look && a.ink == b.ink
                && a.background == b.background;
        }
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.index, key.fraction, key.look, key.ink, key.background);
        }
    };
    struct Inked {
        qint16 x, y; // from the origin's pixel
        QRgb pixel;
    };
    struct Stamp {
        QVector<Inked> inked; // the pixels the glyph drawn on its background changed
        QRect inkedBox; // around them, from the origin's pixel
        bool usable = false; // false when met only once yet, or its drawing reached its picture's edge
        bool made = false;
    };

    QRect area(quint32 index) const;
    const Stamp &stamp(const Key &key, QImage::Format format, QPainter::RenderHints hints) const;

    QRawFont m_font;
    mutable QHash<quint32, QRect> m_areas; // around each glyph's ink, from its origin's pixel
    mutable QHash<Key, Stamp> m_stamps;
};
