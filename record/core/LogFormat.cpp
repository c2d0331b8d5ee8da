/*
 * Builds the log's CSV bytes by appending to the caller's QByteArray: appendRow writes the time
 * through a TimeText cache, then row, column and four text fields. A row whose numbers lie in 0 to
 * MostPlainNumber and whose fields are plain ASCII takes a path that sizes the buffer once and
 * copies bytes straight in. Any other row goes through appendNumber and appendField, which quote
 * and convert as needed. Reusing one TimeText across rows lets its per-minute cache skip the date
 * formatting for most rows.
 */
#include "record/core/LogFormat.h"

#include <QDateTime>

#include <algorithm>

namespace record {

namespace {
// Writes exactly width digits from right to left, zero-padded: value 7 at width 3 gives 007.
char *putDigits(char *to, int value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        to[i] = char('0' + value % 10);
        value /= 10;
    }
    return to + width;
}

void appendDigits(QByteArray &out, int value, int width)
{
    char digits[8];
    out.append(digits, putDigits(digits, value, width) - digits);
}

constexpr int MostPlainNumber = 99999;

// Cells' rows and columns, without a string of their own: 0 to MostPlainNumber.
char *putNumber(char *to, int value)
{
    // Counts the digits so that no leading zero is written: 0 gives width 1, and 1234 gives width
    // 4.
    int width = 1;
    for (int rest = value; rest >= 10; rest /= 10)
        ++width;
    return putDigits(to, value, width);
}

void appendNumber(QByteArray &out, int value)
{
    // Negative or larger numbers fall back to QByteArray::number.
    if (value < 0 || value > MostPlainNumber) {
        out += QByteArray::number(value);
        return;
    }
    char digits[8];
    out.append(digits, putNumber(digits, value) - digits);
}

// ASCII without a character that needs quotes: written as it stands, a byte a character.
bool isPlainField(QStringView text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() < 0x80 && c != u',' && c != u'"' && c != u'\r' && c != u'\n';
    });
}

char *putPlainField(char *to, QStringView text)
{
    for (const QChar c : text)
        *to++ = char(c.unicode());
    return to;
}

qint64 floorDiv(qint64 a, qint64 b)
{
    // Rounds towards minus infinity, unlike plain division: floorDiv(-1, 60000) is -1, so a time
    // just before the epoch falls in the minute before it.
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}
} // namespace

void appendField(QByteArray &out, QStringView text)
{
    bool quoted = false, ascii = true;
    for (const QChar c : text) {
        // One pass decides both whether quotes are needed and whether every character fits in one
        // byte.
        quoted |= c == u',' || c == u'"' || c == u'\r' || c == u'\n';
        ascii &= c.unicode() < 0x80;
    }
    if (quoted)
        out += '"';
    if (ascii && !quoted) {
        // The usual field: no conversion, no allocation, one copy.
        const qsizetype at = out.size();
        out.resize(at + text.size());
        putPlainField(out.data() + at, text);
    } else if (ascii) {
        for (const QChar c : text) {
            if (c == u'"')
                out += '"';
            out += char(c.unicode());
        }
    } else {
        // Non-ASCII text is converted to UTF-8, with its quotes doubled first when the field is
        // quoted.
        out += quoted ? text.toString().replace(QLatin1Char('"'), QLatin1String("\"\"")).toUtf8() : text.toUtf8();
    }
    if (quoted)
        out += '"';
}

void TimeText::append(QByteArray &out, qint64 msecsSinceEpoch)
{
    // Offsets change on whole minutes, so the minute's prefix and offset hold for all of it.
    const qint64 minute = floorDiv(msecsSinceEpoch, 60000);
    // Only a change of minute redoes the local-time formatting; the first call always does it,
    // since m_minute starts at the lowest qint64.
    if (minute != m_minute) {
        m_minute = minute;
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(minute * 60000, Qt::LocalTime);
        m_prefix = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:")).toLatin1();
        const int offset = local.offsetFromUtc();
        const int minutes = std::abs(offset) / 60;
        m_offset.clear();
        m_offset += offset < 0 ? '-' : '+';
        appendDigits(m_offset, minutes / 60, 2);
        m_offset += ':';
        appendDigits(m_offset, minutes % 60, 2);
    }
    // The rest of the minute gives the seconds and milliseconds: 125500 ms is minute 2 with 5500
    // ms in it, written as 05.500.
    const int inMinute = int(msecsSinceEpoch - minute * 60000);
    const qsizetype at = out.size();
    // Six bytes for the two seconds digits, the dot and the three milliseconds digits.
    out.resize(at + m_prefix.size() + 6 + m_offset.size());
    char *to = std::copy(m_prefix.cbegin(), m_prefix.cend(), out.data() + at);
    to = putDigits(to, inMinute / 1000, 2);
    *to++ = '.';
    to = putDigits(to, inMinute % 1000, 3);
    std::copy(m_offset.cbegin(), m_offset.cend(), to);
}

void appendRow(QByteArray &out, const link::EnteredRecord &record, TimeText &time)
{
    time.append(out, record.msecsSinceEpoch);
    QStringView received = record.received;
    // Only a reading loses its trailing CR; every other record keeps it.
    if (record.isReading() && received.endsWith(u'\r'))
        received.chop(1);
    const QStringView fields[] = {record.value, record.unit, record.counter, received};
    const auto inRange = [](int number) { return number >= 0 && number <= MostPlainNumber; };
    if (inRange(record.row) && inRange(record.col) && std::all_of(std::cbegin(fields), std::cend(fields), isPlainField)) {
        // The usual row: its room made once and filled, not grown a piece at a time.
        qsizetype room = 2 * 6 + 6 + 2; // the numbers, the commas and the line end
        for (const QStringView field : fields)
            room += field.size();
        const qsizetype at = out.size();
        // The room is an upper bound, since each number takes at most five digits; the truncate
        // below cuts off what is left unused.
        out.resize(at + room);
        char *to = out.data() + at;
        *to++ = ',';
        to = putNumber(to, record.row);
        *to++ = ',';
        to = putNumber(to, record.col);
        for (const QStringView field : fields) {
            *to++ = ',';
            to = putPlainField(to, field);
        }
        *to++ = '\r';
        *to++ = '\n';
        out.truncate(to - out.constData());
        return;
    }
    out += ',';
    appendNumber(out, record.row);
    out += ',';
    appendNumber(out, record.col);
    for (const QStringView field : fields) {
        out += ',';
        appendField(out, field);
    }
    out += "\r\n";
}

} // namespace record
