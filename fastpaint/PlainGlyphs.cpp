/*
 * Builds a per-font table of printable ASCII glyph indexes, advances and ink extents, filled one
 * character at a time, and uses it to measure short texts and draw them as raw glyph runs. forFont
 * shares one table per font through the PaintCache. layout sums advances into a Run,
 * drawnTextTopLeft and inkBox place and bound it, and place turns a Run into glyph indexes and
 * baseline positions. draw sends those straight to the painter, while Batch gathers them per ink
 * and table. A table whose font needs spacing, decoration or shaping stays unusable, and its
 * layout then refuses every text.
 */
#include "fastpaint/PlainGlyphs.h"

#include "fastpaint/PaintCache.h"

#include <algorithm>
#include <QStaticText>

namespace {
// Also the inline capacity of draw's arrays, so any run layout accepts is placed without a heap
// allocation.
constexpr qsizetype MostCharacters = 32;
}

PlainGlyphs::PlainGlyphs(const QFont &font) : m_font(font), m_raw(QRawFont::fromFont(font))
{
    // On any of these m_usable stays false, so callers fall back to the text engine.
    if (!m_raw.isValid() || !(font.styleStrategy() & QFont::PreferNoShaping) || font.letterSpacing() != 0
        || font.wordSpacing() != 0 || font.capitalization() != QFont::MixedCase || font.underline()
        || font.overline() || font.strikeOut())
        return;
    // The line's height and baseline as the text engine measures them.
    m_height = laidOutLineHeight(font);
    // m_ascent puts the baseline below a line's top; m_lineHeight serves bottom and centre
    // alignment in drawnTextTopLeft.
    const QFontMetricsF metrics(font);
    m_ascent = metrics.ascent();
    m_lineHeight = metrics.height();
    m_usable = true;
}

qreal PlainGlyphs::laidOutLineHeight(const QFont &font)
{
    // Only the height of this one-line layout is read.
    QStaticText line(QStringLiteral("0"));
    line.setTextFormat(Qt::PlainText);
    line.prepare(QTransform(), font);
    return line.size().height();
}

std::shared_ptr<const PlainGlyphs> PlainGlyphs::forFont(const QFont &font)
{
    PaintCache &cache = PaintCache::instance();
    PaintCache::Key key("glyph table");
    key << font;
    // The cast holds because only this function keeps entries under the "glyph table" kind. The
    // charge is sizeof(PlainGlyphs), which includes the glyph array.
    if (const PaintCache::Entry *kept = cache.find(key))
        return std::static_pointer_cast<const PlainGlyphs>(kept->extra);
    auto table = std::make_shared<PlainGlyphs>(font);
    cache.insert(key, {{}, {}, table}, sizeof(PlainGlyphs));
    return table;
}

const PlainGlyphs::Glyph &PlainGlyphs::glyph(char16_t ch) const
{
    // ch must lie between First and Last, as layout checks, or the index runs past the array.
    Glyph &glyph = m_glyphs[ch - First];
    if (glyph.state != Glyph::State::Unknown)
        return glyph;
    // Marked Absent before the lookup, so a failed lookup is remembered and never retried; index
    // 0, the font's missing glyph, counts as absent.
    glyph.state = Glyph::State::Absent;
    const QChar character(ch);
    quint32 index = 0;
    int count = 1;
    QPointF advance;
    if (!m_raw.glyphIndexesForChars(&character, 1, &index, &count) || count != 1 || index == 0
        || !m_raw.advancesForGlyphIndexes(&index, &advance, 1))
        return glyph;
    // Overhang is ink right of the advance rounded to whole pixels, never negative: advance 6.4
    // rounds to 6, so ink reaching 6.9 gives 0.9. An empty ink box, as a space has, gets inkLeft
    // 0.
    const QRectF ink = m_raw.boundingRect(index);
    // The engine measures the overhang from the glyph's advance in whole pixels.
    glyph = {Glyph::State::Known, index, advance.x(), std::max<qreal>(0, ink.right() - qRound(advance.x())),
             ink.top(), ink.bottom(), ink.isEmpty() ? 0 : ink.left()};
    return glyph;
}

std::optional<PlainGlyphs::Run> PlainGlyphs::layout(const QString &text) const
{
    if (!m_usable || text.isEmpty() || text.size() > MostCharacters || text.back() == u' ')
        return std::nullopt;
    qreal x = 0, inkTop = 0, inkBottom = 0;
    for (const QChar at : text) {
        const char16_t ch = at.unicode();
        if (ch < First || ch > Last)
            return std::nullopt;
        const Glyph &each = glyph(ch);
        // One refused character refuses the whole text, though the characters before it stay
        // looked up.
        if (each.state != Glyph::State::Known)
            return std::nullopt;
        inkTop = std::min(inkTop, each.inkTop);
        inkBottom = std::max(inkBottom, each.inkBottom);
        x += each.advance;
    }
    // Width adds the last glyph's overhang to the advance sum, and height is the laid-out line's:
    // advances 6+6+6 with overhang 0.5 give width 18.5 and advance 18.
    return Run{this,   text,      QSizeF(x + glyph(text.back().unicode()).overhang, m_height),
               x,      inkTop,    inkBottom,
               glyph(text.front().unicode()).inkLeft};
}

QPointF PlainGlyphs::drawnTextTopLeft(const QRectF &room, const Run &run, Qt::Alignment alignment) const
{
    // Horizontal placement uses the advance, not the width with overhang; without alignment flags
    // the room's top left is returned. Centring a run of advance 18 in a room 100 wide adds 41 to
    // x.
    qreal x = room.x(), y = room.y();
    if (alignment & Qt::AlignRight)
        x += room.width() - run.advance;
    else if (alignment & Qt::AlignHCenter)
        x += (room.width() - run.advance) / 2;
    if (alignment & Qt::AlignBottom)
        y += room.height() - m_lineHeight;
    else if (alignment & Qt::AlignVCenter)
        y += (room.height() - m_lineHeight) / 2;
    return QPointF(x, y);
}

QRectF PlainGlyphs::inkBox(const QPointF &topLeft, const Run &run) const
{
    // Ink left of the origin widens the box leftwards; ink starting right of it never trims the
    // box.
    const qreal left = std::min<qreal>(0, run.inkLeft);
    return QRectF(topLeft.x() + left, topLeft.y() + m_ascent + run.inkTop - 1, run.size.width() - left,
                  run.inkBottom - run.inkTop + 2);
}

template <typename Indexes, typename Positions>
void PlainGlyphs::place(const Run &run, const QPointF &topLeft, Indexes &indexes, Positions &positions) const
{
    // Summed as layout summed them, so the glyphs land where the measure said.
    qreal x = 0;
    for (const QChar at : run.text) {
        // Reads the table directly, since layout found every character of the run Known.
        const Glyph &each = m_glyphs[at.unicode() - First];
        // A space has no ink to draw.
        if (at != u' ') {
            indexes.append(each.index);
            // The sum the painter forms for a run drawn at topLeft.
            positions.append(topLeft + QPointF(x, m_ascent));
        }
        // A space still advances x, so the next glyph lands past it.
        x += each.advance;
    }
}

void PlainGlyphs::draw(QPainter &painter, const QPointF &topLeft, const Run &run) const
{
    QVarLengthArray<quint32, MostCharacters> indexes;
    QVarLengthArray<QPointF, MostCharacters> positions;
    place(run, topLeft, indexes, positions);
    drawGlyphs(painter, indexes.constData(), positions.constData(), indexes.size());
}

void PlainGlyphs::drawGlyphs(QPainter &painter, const quint32 *indexes, const QPointF *positions,
                             qsizetype count) const
{
    QGlyphRun run;
    run.setRawFont(m_raw);
    // The positions are already absolute, so the run is drawn at the origin.
    run.setRawData(indexes, positions, int(count));
    painter.drawGlyphRun(QPointF(), run);
}

void PlainGlyphs::Batch::add(const QPointF &topLeft, const Run &run, const QColor &ink)
{
    // A linear search over groups, one per ink and table pair. A new pair opens a group at the
    // end, so groups draw in the order their first run came in.
    auto inked = std::find_if(m_inked.begin(), m_inked.end(),
                              [&](const Inked &each) { return each.ink == ink && each.table == run.table; });
    if (inked == m_inked.end())
        inked = m_inked.insert(m_inked.end(), Inked{ink, run.table, {}, {}});
    run.table->place(run, topLeft, inked->indexes, inked->positions);
}

void PlainGlyphs::Batch::draw(QPainter &painter)
{
    for (const Inked &inked : m_inked) {
        // The pen is set for each group and is left at the last group's ink.
        painter.setPen(inked.ink);
        inked.table->drawGlyphs(painter, inked.indexes.constData(), inked.positions.constData(),
                                inked.indexes.size());
    }
    m_inked.clear();
}
