#include "exchange/core/ItemReader.h"

#include <cstring>

namespace exchange {

static inline bool isSeparator(QChar ch)
{
    // Most characters of a sheet file are digits, above every separator.
    return ch.unicode() <= u',' && (ch == u',' || ch == u'\r' || ch == u'\n');
}

std::optional<QString> ItemReader::next()
{
    while (m_pos < m_text.size() && m_text[m_pos] == u' ')
        ++m_pos;
    if (m_pos == m_text.size() && !m_afterComma)
        return std::nullopt;
    QString item;
    if (m_pos < m_text.size() && m_text[m_pos] == u'"') {
        item = quotedItem();
        skipToSeparator();
    } else {
        const qsizetype start = m_pos;
        skipToSeparator();
        // A steady reading repeats down a column: the string of the same text just read is shared, not copied.
        const QChar *const text = m_text.data() + start;
        const qsizetype size = m_pos - start;
        if (size != m_lastPlain.size() || std::memcmp(text, m_lastPlain.constData(), size * sizeof(QChar)) != 0)
            m_lastPlain = QString(text, size);
        item = m_lastPlain;
    }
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

void ItemReader::skipToSeparator()
{
    const QChar *const begin = m_text.data(), *const end = begin + m_text.size();
    const QChar *at = begin + m_pos;
    while (at != end && !isSeparator(*at))
        ++at;
    m_pos = at - begin;
}

void ItemReader::consumeSeparator()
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

} // namespace exchange
