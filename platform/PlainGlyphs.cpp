/*
 * Lays out and draws short texts straight from a font's glyph table instead of through the text
 * engine. Each character's glyph index, advance, overhang and ink extent are looked up once and
 * cached. layout sums the advances into a glyph run, and draw hands that run to the painter.
 * forFont shares one table per font from a bounded cache. Batch collects runs by colour and raw
 * font so that each group is drawn in one call.
 */
#include "platform/PlainGlyphs.h"

#include <QHash>
#include <algorithm>
#include <QStaticText>

namespace {
// Texts longer than this are refused by layout, so the caller draws them its own way.
constexpr qsizetype MostCharacters = 32;
}

PlainGlyphs::PlainGlyphs(const QFont &font) : m_font(font), m_raw(QRawFont::fromFont(font))
{
    // The table is usable only when the font maps each character to one unshaped glyph with no
    // spacing or decoration. Otherwise m_usable stays false and layout refuses every text.
    if (!m_raw.isValid() || !(font.styleStrategy() & QFont::PreferNoShaping) || font.letterSpacing() != 0
        || font.wordSpacing() != 0 || font.capitalization() != QFont::MixedCase || font.underline()
        || font.overline() || font.strikeOut())
        return;
    // The line's height and baseline as the text engine measures them.
    QStaticText line(QStringLiteral("0"));
    line.setTextFormat(Qt::PlainText);
    line.prepare(QTransform(), font);
    m_height = line.size().height();
    // The ascent becomes each glyph's baseline y in layout, measured from the run's top.
    m_ascent = QFontMetricsF(font).ascent();
    m_usable = true;
}

std::shared_ptr<const PlainGlyphs> PlainGlyphs::forFont(const QFont &font)
{
    // The program's few fonts; changed again and again they would make more without end.
    constexpr qsizetype MostFonts = 8;
    // Never destroyed: its fonts' engines must not be let go after the application's.
    static auto *tables = new QHash<QFont, std::shared_ptr<const PlainGlyphs>>;
    if (const auto known = tables->constFind(font); known != tables->cend())
        return *known;
    // Once eight fonts are held, the whole cache is dropped. Tables already handed out stay alive
    // through their shared pointers.
    if (tables->size() >= MostFonts)
        tables->clear();
    return *tables->insert(font, std::make_shared<const PlainGlyphs>(font));
}

const PlainGlyphs::Glyph &PlainGlyphs::glyph(char16_t ch) const
{
    // The caller must keep ch within First..Last, as layout checks. Each character is looked up on
    // its first use only.
    Glyph &glyph = m_glyphs[ch - First];
    if (glyph.state != Glyph::State::Unknown)
        return glyph;
    // Marked Absent first, so any failed lookup below leaves it Absent and it is never tried
    // again.
    glyph.state = Glyph::State::Absent;
    const QChar character(ch);
    quint32 index = 0;
    int count = 1;
    QPointF advance;
    // Index 0 is the font's missing glyph, and a count other than 1 is not one glyph for one
    // character. Both are refused.
    if (!m_raw.glyphIndexesForChars(&character, 1, &index, &count) || count != 1 || index == 0
        || !m_raw.advancesForGlyphIndexes(&index, &advance, 1))
        return glyph;
    const QRectF ink = m_raw.boundingRect(index);
    // The engine measures the overhang from the glyph's advance in whole pixels.
    glyph = {Glyph::State::Known, index, advance.x(), std::max<qreal>(0, ink.right() - qRound(advance.x())),
             ink.top(), ink.bottom()};
    return glyph;
}

std::optional<PlainGlyphs::Run> PlainGlyphs::layout(QStringView text) const
{
    if (!m_usable || text.isEmpty() || text.size() > MostCharacters)
        return std::nullopt;
    QList<quint32> indexes(text.size());
    QList<QPointF> positions(text.size());
    // The ink range starts at the baseline (0), and tops above it are negative, so the baseline
    // always lies inside the range.
    qreal x = 0, inkTop = 0, inkBottom = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t ch = text[at].unicode();
        if (ch < First || ch > Last)
            return std::nullopt;
        const Glyph &each = glyph(ch);
        if (each.state != Glyph::State::Known)
            return std::nullopt;
        indexes[at] = each.index;
        positions[at] = QPointF(x, m_ascent);
        inkTop = std::min(inkTop, each.inkTop);
        inkBottom = std::max(inkBottom, each.inkBottom);
        x += each.advance;
    }
    Run run;
    run.glyphs.setRawFont(m_raw);
    run.glyphs.setGlyphIndexes(indexes);
    run.glyphs.setPositions(positions);
    // The last glyph's overhang widens the run so that its ink is not cut off. Three advances of 7
    // with an overhang of 1.1 give 22.1.
    run.size = QSizeF(x + glyph(text.back().unicode()).overhang, m_height);
    run.inkHeight = qRound(inkBottom - inkTop);
    return run;
}

void PlainGlyphs::draw(QPainter &painter, const QPointF &topLeft, const Run &run) const
{
    painter.drawGlyphRun(topLeft, run.glyphs);
}

void PlainGlyphs::Batch::add(const QPointF &topLeft, const Run &run, const QColor &ink)
{
    const QRawFont font = run.glyphs.rawFont();
    // Entries are found by a linear search for the same colour and raw font, so runs in a shared
    // ink join one list.
    auto inked = std::find_if(m_inked.begin(), m_inked.end(),
                              [&](const Inked &each) { return each.ink == ink && each.font == font; });
    if (inked == m_inked.end())
        inked = m_inked.insert(m_inked.end(), Inked{ink, font, {}, {}});
    inked->indexes.append(run.glyphs.glyphIndexes());
    // The sum the painter forms for a run drawn at topLeft.
    for (const QPointF &position : run.glyphs.positions())
        inked->positions.append(topLeft + position);
}

void PlainGlyphs::Batch::draw(QPainter &painter)
{
    for (const Inked &inked : m_inked) {
        QGlyphRun run;
        run.setRawFont(inked.font);
        run.setGlyphIndexes(inked.indexes);
        run.setPositions(inked.positions);
        painter.setPen(inked.ink);
        // Positions are already absolute, so the run is drawn from the origin. Clearing afterwards
        // lets the batch be reused.
        painter.drawGlyphRun(QPointF(), run);
    }
    m_inked.clear();
}
