#pragma once
// Short texts of printable ASCII drawn from a table of the font's glyphs and
// advances, without the text engine: for a text seen once, such as a new
// reading, laying it out cost more than drawing it. The glyphs and their places
// are those the text engine gives such a text in a font that skips shaping.

#include <QFont>
#include <QColor>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QStringView>
#include <QVarLengthArray>
#include <array>
#include <memory>
#include <optional>
#include <vector>

class PlainGlyphs {
public:
    explicit PlainGlyphs(const QFont &font);

    // The table of a font, shared by whatever draws in it, kept in the
    // PaintCache; a glyph is looked up at its first use.
    static std::shared_ptr<const PlainGlyphs> forFont(const QFont &font);
    // The height of a line's box as the text engine lays a line out in the font,
    // which laid-out texts are centred by; drawText centres by the unrounded line height.
    static qreal laidOutLineHeight(const QFont &font);

    // A text measured; its glyphs are placed only where it is drawn, so that
    // measuring a page of texts to align them allocates nothing.
    struct Run {
        const PlainGlyphs *table = nullptr;
        QString text;
        QSizeF size; // as a one-line layout of the text measures it
        qreal advance = 0; // the glyphs' advances, without ink past the last one
        qreal inkTop = 0, inkBottom = 0; // from the baseline, downwards positive, the baseline included
        qreal inkLeft = 0; // of the first glyph, from the line's start
        // As the font's metrics measure the text's ink.
        int inkHeight() const { return qRound(inkBottom - inkTop); }
    };

    // nullopt for a text this table cannot draw: a character outside printable
    // ASCII, one the font itself lacks, a space at the end (which a line does
    // not measure), or a text too long to be short.
    std::optional<Run> layout(const QString &text) const;

    // Where QPainter::drawText(room, alignment, text) puts the top left of the run's line.
    QPointF drawnTextTopLeft(const QRectF &room, const Run &run, Qt::Alignment alignment) const;
    // A box around all the ink of the run's line at topLeft: a pixel to spare
    // above and below, for the baseline's rounding; none across, where glyphs
    // are not moved.
    QRectF inkBox(const QPointF &topLeft, const Run &run) const;

    // Draws with the top left of the text's line at topLeft, as QPainter::drawStaticText does.
    void draw(QPainter &painter, const QPointF &topLeft, const Run &run) const;

    // Runs gathered and drawn by one call per font and colour, each glyph where
    // draw would put it: a page of short texts drawn one by one paid the
    // painter's setting up for each of them.
    class Batch {
    public:
        void add(const QPointF &topLeft, const Run &run, const QColor &ink);
        // Draws all that was added, and empties the batch.
        void draw(QPainter &painter);

    private:
        struct Inked {
            QColor ink;
            const PlainGlyphs *table;
            QVarLengthArray<quint32, 256> indexes;
            QVarLengthArray<QPointF, 256> positions;
        };
        std::vector<Inked> m_inked;
    };

    const QFont &font() const { return m_font; }

private:
    struct Glyph {
        enum class State : quint8 { Unknown, Absent, Known } state = State::Unknown;
        quint32 index = 0;
        qreal advance = 0;
        qreal overhang = 0; // ink past the advance, which a line's width includes for its last glyph
        qreal inkTop = 0, inkBottom = 0; // from the baseline, downwards positive
        qreal inkLeft = 0; // from the glyph's origin
    };
    static constexpr char16_t First = u' ', Last = u'~';

    const Glyph &glyph(char16_t ch) const;
    // Appends the glyphs of a text it measured, each at its place in a line with its top left at topLeft.
    template <typename Indexes, typename Positions>
    void place(const Run &run, const QPointF &topLeft, Indexes &indexes, Positions &positions) const;
    void drawGlyphs(QPainter &painter, const quint32 *indexes, const QPointF *positions, qsizetype count) const;

    QFont m_font;
    QRawFont m_raw;
    mutable std::array<Glyph, Last - First + 1> m_glyphs{};
    qreal m_ascent = 0, m_height = 0;
    qreal m_lineHeight = 0; // unrounded, as drawText centres a line
    bool m_usable = false;
};
