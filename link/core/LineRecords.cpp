/*
 * Splits incoming characters into lines and finds the reading in each. LineFramer::feed keeps a
 * partial line across chunks, capped at MaxLineLength, and emits each finished one. parseLine
 * skips a stable or unstable marker, then the label if one is set. It takes the first number not
 * inside a word, and the unit after it.
 */
#include "link/core/LineRecords.h"

namespace link {

namespace {

bool endsLine(QChar c, LineEnd end)
{
    switch (end) {
    case LineEnd::Cr:
        return c == u'\r';
    case LineEnd::Lf:
        return c == u'\n';
    case LineEnd::Any:
        break;
    }
    // Any: either CR or LF ends a line, so a CRLF ends one line and then an empty one, which feed
    // drops.
    return c == u'\r' || c == u'\n';
}

bool isDigit(QStringView s, qsizetype i)
{
    return i < s.size() && s[i] >= u'0' && s[i] <= u'9';
}

// A word that starts with a letter ("T1", "DC", "v1.2") holds no number.
qsizetype skipWord(QStringView s, qsizetype i)
{
    // Letters, digits, '_' and '.' continue a word, so "v1.2" is skipped whole.
    while (i < s.size() && (s[i].isLetterOrNumber() || s[i] == u'_' || s[i] == u'.'))
        ++i;
    return i;
}

// The end of a number starting at i, or -1 when none starts there: optional
// sign, digits with an optional point or comma and more digits (or a point or
// comma and digits), an optional exponent.
qsizetype numberEnd(QStringView s, qsizetype i)
{
    qsizetype j = i;
    if (j < s.size() && (s[j] == u'+' || s[j] == u'-'))
        ++j;
    const qsizetype intStart = j;
    while (isDigit(s, j))
        ++j;
    bool digits = j > intStart;
    // A point or comma is a decimal mark only when a digit follows: "1,5" is one number, while "1,
    // 5" stops at 1. ".5" counts, since digits after the mark suffice.
    if (j < s.size() && (s[j] == u'.' || s[j] == u',') && isDigit(s, j + 1)) {
        j += 1;
        while (isDigit(s, j))
            ++j;
        digits = true;
    }
    // A lone sign, or a sign with no digits, starts no number.
    if (!digits)
        return -1;
    // The exponent is taken only when digits follow it: in "5e+" the number ends at 5.
    if (j < s.size() && (s[j] == u'e' || s[j] == u'E')) {
        qsizetype k = j + 1;
        if (k < s.size() && (s[k] == u'+' || s[k] == u'-'))
            ++k;
        if (isDigit(s, k)) {
            while (isDigit(s, k))
                ++k;
            j = k;
        }
    }
    return j;
}

struct Found {
    qsizetype start = -1, end = -1;
};

Found firstNumber(QStringView s, qsizetype from)
{
    for (qsizetype i = from; i < s.size();) {
        // A letter starts a word that is skipped whole, so the 1 of "T1" is never taken as the
        // reading.
        if (s[i].isLetter()) {
            i = skipWord(s, i);
            continue;
        }
        const qsizetype end = numberEnd(s, i);
        if (end > i)
            return {i, end};
        ++i;
    }
    return {};
}

// Where a label ends in a line: after a word followed by ':' or '=' (blanks
// allowed before it), or -1.
qsizetype labelEnd(QStringView s, qsizetype wordStart, qsizetype wordEnd)
{
    if (wordEnd <= wordStart)
        return -1;
    qsizetype j = wordEnd;
    // Only spaces may stand between a word and its ':' or '='.
    while (j < s.size() && s[j] == u' ')
        ++j;
    return j < s.size() && (s[j] == u':' || s[j] == u'=') ? j + 1 : -1;
}

// The unit runs to the end of its field: a separator, or the next label of a
// line with several labelled values.
QString unitAfter(QStringView s, qsizetype from)
{
    qsizetype end = from;
    while (end < s.size()) {
        const QChar c = s[end];
        if (c == u',' || c == u';' || c == u'\t')
            break;
        // At a space, a following word with ':' or '=' is the next label. In "T1: 20.5 C T2: 21.0
        // C" the first unit is therefore "C".
        if (c == u' ') {
            qsizetype word = end;
            while (word < s.size() && s[word] == u' ')
                ++word;
            if (labelEnd(s, word, skipWord(s, word)) >= 0)
                break;
        }
        ++end;
    }
    return s.mid(from, end - from).trimmed().toString();
}

qsizetype afterLabel(QStringView s, QStringView label)
{
    for (qsizetype at = s.indexOf(label); at >= 0; at = s.indexOf(label, at + 1)) {
        // The label must start a word, so "T1" does not match in "XT1: 5"; the next occurrence is
        // tried instead.
        const bool startsWord = at == 0 || !s[at - 1].isLetterOrNumber();
        const qsizetype end = labelEnd(s, at, at + label.size());
        if (startsWord && end >= 0)
            return end;
    }
    return -1;
}

} // namespace

void LineFramer::feed(QStringView chunk, QList<LineRecord> &done)
{
    // With a single line end, the other control character is removed from the text. For Cr, the LF
    // after each CR would otherwise start the next line's text.
    const QChar dropped = m_end == LineEnd::Cr ? u'\n' : m_end == LineEnd::Lf ? u'\r' : QChar();
    qsizetype from = 0;
    while (from < chunk.size()) {
        qsizetype end = from;
        while (end < chunk.size() && !endsLine(chunk[end], m_end))
            ++end;
        QStringView piece = chunk.mid(from, end - from);
        QString kept;
        if (!dropped.isNull() && piece.contains(dropped)) {
            kept = piece.toString().remove(dropped);
            piece = kept;
        }
        // Past MaxLineLength the rest of the text is dropped, but the line is marked overlong and
        // still ends normally.
        const qsizetype room = MaxLineLength - m_line.size();
        if (piece.size() > room)
            m_overlong = true;
        m_line.append(piece.left(room));
        // No line end in this chunk: the partial line waits for the next feed.
        if (end == chunk.size())
            return;
        // Empty lines are dropped unless overlong, such as the gap between the CR and the LF of a
        // CRLF under LineEnd::Any.
        if (m_overlong || !m_line.isEmpty())
            done.append({m_line, m_overlong});
        m_line.clear();
        m_overlong = false;
        from = end + 1;
    }
}

void LineFramer::clear()
{
    m_line.clear();
    m_overlong = false;
}

LineReading parseLine(QStringView line, const LineFormat &format)
{
    LineReading result;
    qsizetype from = 0;
    // The stable marker is checked first; a line with neither marker is parsed like a stable one.
    if (!format.stableMarker.isEmpty() && line.startsWith(format.stableMarker)) {
        from = format.stableMarker.size();
    } else if (!format.unstableMarker.isEmpty() && line.startsWith(format.unstableMarker)) {
        from = format.unstableMarker.size();
        result.kind = LineReading::Unstable;
    }
    if (!format.label.isEmpty()) {
        // The label is searched for after the marker; a line without it is Other, which the framer
        // never returns as a record.
        const qsizetype at = afterLabel(line.mid(from), format.label);
        if (at < 0)
            return {LineReading::Other, {}, {}};
        from += at;
    }
    // No number after the label gives Error, which the framer returns as a record without a
    // reading.
    const Found number = firstNumber(line, from);
    if (number.start < 0)
        return {LineReading::Error, {}, {}};
    // An unstable line stays Unstable even when it has a number; any other line with a number
    // becomes a Reading.
    if (result.kind != LineReading::Unstable)
        result.kind = LineReading::Reading;
    result.value = line.mid(number.start, number.end - number.start).toString();
    result.unit = unitAfter(line, number.end);
    return result;
}

} // namespace link
