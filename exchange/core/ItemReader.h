#pragma once
// Reads a comma-separated text item by item. Blanks before an item are
// skipped, unless the reader is told to keep them (a log's fields are as
// received, blanks and all). A quoted item runs to its closing quote, commas and line ends
// included, a doubled quote standing for one; anything between the closing
// quote and the next separator is dropped. Any other item runs up to the next
// comma or line end (CR LF, CR or LF), blanks after it kept. The separator is
// consumed with the item; an item may begin right after a last comma at the end.

#include <QString>
#include <QStringView>
#include <QtAlgorithms>
#include <cstring>
#include <optional>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace exchange {

class ItemReader {
public:
    enum class Blanks { Skip, Keep };

    explicit ItemReader(QStringView text, Blanks blanks = Blanks::Skip)
        : m_text(text), m_skipBlanks(blanks == Blanks::Skip)
    {
    }

    // The next item, or nullopt when the text has no more.
    std::optional<QString> next();

    // The next item as a view into the text while items are unquoted; nullopt
    // at the end of the text and before a quoted item, which next() reads.
    // Inline: a sheet file is 40,000 items.
    Q_ALWAYS_INLINE std::optional<QStringView> nextPlain()
    {
        while (m_skipBlanks && m_pos < m_text.size() && m_text[m_pos] == u' ')
            ++m_pos;
        if (m_pos == m_text.size() ? !m_afterComma : m_text[m_pos] == u'"')
            return std::nullopt;
        const qsizetype start = m_pos;
        skipToSeparator();
        const QStringView item = m_text.sliced(start, m_pos - start);
        consumeSeparator();
        return item;
    }

    // Reads the next item when it is item, a plain item, once more and
    // followed by a comma, and says whether it did: quicker than nextPlain()
    // down a column of one steady reading.
    bool nextRepeats(QStringView item)
    {
        const qsizetype size = item.size();
        if (size == 0 || m_text.size() - m_pos <= size || m_text[m_pos + size] != u','
            || !sameText(m_text.sliced(m_pos, size), item))
            return false;
        m_pos += size + 1;
        m_afterComma = true;
        return true;
    }

private:
    static quint64 fourCharacters(const QChar *at)
    {
        quint64 word;
        std::memcpy(&word, at, sizeof word);
        return word;
    }

    static bool sameText(QStringView a, QStringView b)
    {
        // A reading is about seven characters: two words of four that overlap cover it.
        const qsizetype size = a.size();
        if (size >= 4 && size <= 8 && size == b.size())
            return fourCharacters(a.data()) == fourCharacters(b.data())
                   && fourCharacters(a.data() + size - 4) == fourCharacters(b.data() + size - 4);
        return a == b;
    }

    static bool isSeparator(QChar ch)
    {
        // Most characters of a sheet file are digits, above every separator.
        return ch.unicode() <= u',' && (ch == u',' || ch == u'\r' || ch == u'\n');
    }

    void skipToSeparator()
    {
        const QChar *const begin = m_text.data(), *const end = begin + m_text.size();
        const QChar *at = begin + m_pos;
#ifdef __SSE2__
        // Eight characters at a time: a reading and its comma.
        const __m128i comma = _mm_set1_epi16(u','), cr = _mm_set1_epi16(u'\r'), lf = _mm_set1_epi16(u'\n');
        for (; end - at >= 8; at += 8) {
            const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
            const __m128i found = _mm_or_si128(_mm_cmpeq_epi16(chars, comma),
                                               _mm_or_si128(_mm_cmpeq_epi16(chars, cr), _mm_cmpeq_epi16(chars, lf)));
            if (const int bytes = _mm_movemask_epi8(found)) {
                m_pos = at - begin + qCountTrailingZeroBits(uint(bytes)) / 2;
                return;
            }
        }
#endif
        while (at != end && !isSeparator(*at))
            ++at;
        m_pos = at - begin;
    }

    void consumeSeparator()
    {
        m_afterComma = false;
        if (m_pos == m_text.size())
            return;
        const QChar separator = m_text[m_pos++];
        if (separator == u',')
            m_afterComma = true;
        else if (separator == u'\r' && m_pos < m_text.size() && m_text[m_pos] == u'\n')
            ++m_pos;
    }

    QString quotedItem();

    QStringView m_text;
    qsizetype m_pos = 0;
    bool m_afterComma = false;
    bool m_skipBlanks;
};

// Whether an ItemReader finds at least count items in the text.
bool holdsItems(QStringView text, qsizetype count);

} // namespace exchange
