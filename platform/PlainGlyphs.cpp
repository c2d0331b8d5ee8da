#include "platform/PlainGlyphs.h"

#include <QStaticText>

namespace {
constexpr qsizetype MostCharacters = 32;
}

PlainGlyphs::PlainGlyphs(const QFont &font) : m_font(font), m_raw(QRawFont::fromFont(font))
{
    if (!m_raw.isValid() || !(font.styleStrategy() & QFont::PreferNoShaping) || font.letterSpacing() != 0
        || font.wordSpacing() != 0 || font.capitalization() != QFont::MixedCase || font.underline()
        || font.overline() || font.strikeOut())
        return;
    for (char16_t ch = First; ch <= Last; ++ch) {
        const QChar character(ch);
        quint32 index = 0;
        int count = 1;
        QPointF advance;
        if (!m_raw.glyphIndexesForChars(&character, 1, &index, &count) || count != 1 || index == 0
            || !m_raw.advancesForGlyphIndexes(&index, &advance, 1))
            continue;
        const QRectF ink = m_raw.boundingRect(index);
        // The engine measures the overhang from the glyph's advance in whole pixels.
        m_glyphs[ch - First] = {index, advance.x(), std::max<qreal>(0, ink.right() - qRound(advance.x())), ink.top(),
                                ink.bottom()};
    }
    // The line's height and baseline as the text engine measures them.
    QStaticText line(QStringLiteral("0"));
    line.setTextFormat(Qt::PlainText);
    line.prepare(QTransform(), font);
    m_height = line.size().height();
    m_ascent = QFontMetricsF(font).ascent();
    m_usable = true;
}

std::optional<PlainGlyphs::Run> PlainGlyphs::layout(QStringView text) const
{
    if (!m_usable || text.isEmpty() || text.size() > MostCharacters)
        return std::nullopt;
    QList<quint32> indexes(text.size());
    QList<QPointF> positions(text.size());
    qreal x = 0, inkTop = 0, inkBottom = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t ch = text[at].unicode();
        if (ch < First || ch > Last || m_glyphs[ch - First].index == 0)
            return std::nullopt;
        indexes[at] = m_glyphs[ch - First].index;
        positions[at] = QPointF(x, m_ascent);
        inkTop = std::min(inkTop, m_glyphs[ch - First].inkTop);
        inkBottom = std::max(inkBottom, m_glyphs[ch - First].inkBottom);
        x += m_glyphs[ch - First].advance;
    }
    Run run;
    run.glyphs.setRawFont(m_raw);
    run.glyphs.setGlyphIndexes(indexes);
    run.glyphs.setPositions(positions);
    run.size = QSizeF(x + m_glyphs[text.back().unicode() - First].overhang, m_height);
    run.inkHeight = qRound(inkBottom - inkTop);
    return run;
}

void PlainGlyphs::draw(QPainter &painter, const QPointF &topLeft, const Run &run) const
{
    painter.drawGlyphRun(topLeft, run.glyphs);
}
