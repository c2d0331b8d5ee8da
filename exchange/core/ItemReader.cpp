#include "exchange/core/ItemReader.h"

namespace exchange {

std::optional<QString> ItemReader::next()
{
    if (const std::optional<QStringView> plain = nextPlain())
        return plain->toString();
    if (m_pos == m_text.size())
        return std::nullopt;
    QString item = quotedItem();
    skipToSeparator();
    consumeSeparator();
    return item;
}

QString ItemReader::quotedItem()
{
    QString item;
    ++m_pos; // the opening quote
    for (;;) {
        const qsizetype close = m_text.indexOf(u'"', m_pos);
        if (close < 0) { // unclosed: the rest of the text
            item += m_text.mid(m_pos);
            m_pos = m_text.size();
            return item;
        }
        item += m_text.mid(m_pos, close - m_pos);
        m_pos = close + 1;
        if (m_pos == m_text.size() || m_text[m_pos] != u'"')
            return item;
        item += u'"';
        ++m_pos;
    }
}

namespace {
// The separators of a text, a CR LF counted once; nullopt when the text holds a double quote.
std::optional<qsizetype> unquotedSeparators(QStringView text)
{
    const char16_t *at = text.utf16(), *const end = at + text.size();
    qsizetype separators = 0;
#ifdef __SSE2__
    const __m128i comma = _mm_set1_epi16(u','), cr = _mm_set1_epi16(u'\r'), lf = _mm_set1_epi16(u'\n'),
                  quote = _mm_set1_epi16(u'"');
    __m128i quotes = _mm_setzero_si128();
    // Each character is looked at with the one after it. Counted in eight 16-bit lanes, which
    // are added up before they could overflow.
    while (end - at > 8) {
        __m128i lanes = _mm_setzero_si128();
        for (int block = 0; block < 0x7fff && end - at > 8; ++block, at += 8) {
            const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
            const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + 1));
            const __m128i loneCr = _mm_andnot_si128(_mm_cmpeq_epi16(after, lf), _mm_cmpeq_epi16(chars, cr));
            const __m128i found =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(chars, comma), _mm_cmpeq_epi16(chars, lf)), loneCr);
            lanes = _mm_sub_epi16(lanes, found); // a found lane is -1
            quotes = _mm_or_si128(quotes, _mm_cmpeq_epi16(chars, quote));
        }
        alignas(16) qint32 sums[4];
        _mm_store_si128(reinterpret_cast<__m128i *>(sums), _mm_madd_epi16(lanes, _mm_set1_epi16(1)));
        separators += qsizetype(sums[0]) + sums[1] + sums[2] + sums[3];
    }
    if (_mm_movemask_epi8(quotes))
        return std::nullopt;
#endif
    for (; at != end; ++at) {
        if (*at == u'"')
            return std::nullopt;
        separators += *at == u',' || *at == u'\n' || (*at == u'\r' && (at + 1 == end || at[1] != u'\n'));
    }
    return separators;
}
} // namespace

bool holdsItems(QStringView text, qsizetype count)
{
    // Without quotes every separator ends an item of its own, and they are quick to count.
    const std::optional<qsizetype> separators = unquotedSeparators(text);
    if (separators && *separators >= count)
        return true;
    ItemReader reader(text);
    for (qsizetype item = 0; item < count; ++item)
        if (!reader.nextPlain() && !reader.next())
            return false;
    return true;
}

} // namespace exchange
