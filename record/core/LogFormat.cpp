#include "record/core/LogFormat.h"

#include <QDateTime>

namespace record {

void appendField(QByteArray &out, QStringView text)
{
    bool quoted = false, ascii = true;
    for (const QChar c : text) {
        quoted |= c == u',' || c == u'"' || c == u'\r' || c == u'\n';
        ascii &= c.unicode() < 0x80;
    }
    if (quoted)
        out += '"';
    if (ascii && !quoted) {
        // The usual field: no conversion, no allocation, one copy.
        const qsizetype at = out.size();
        out.resize(at + text.size());
        char *to = out.data() + at;
        for (const QChar c : text)
            *to++ = char(c.unicode());
    } else if (ascii) {
        for (const QChar c : text) {
            if (c == u'"')
                out += '"';
            out += char(c.unicode());
        }
    } else {
        out += quoted ? text.toString().replace(QLatin1Char('"'), QLatin1String("\"\"")).toUtf8() : text.toUtf8();
    }
    if (quoted)
        out += '"';
}

namespace {
void appendDigits(QByteArray &out, int value, int width)
{
    char digits[8];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = char('0' + value % 10);
        value /= 10;
    }
    out.append(digits, width);
}

// Cells' rows and columns, without a string of their own.
void appendNumber(QByteArray &out, int value)
{
    if (value < 0 || value > 99999) {
        out += QByteArray::number(value);
        return;
    }
    int width = 1;
    for (int rest = value; rest >= 10; rest /= 10)
        ++width;
    appendDigits(out, value, width);
}

qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}
} // namespace

void TimeText::append(QByteArray &out, qint64 msecsSinceEpoch)
{
    // Offsets change on whole minutes, so the minute's prefix and offset hold for all of it.
    const qint64 minute = floorDiv(msecsSinceEpoch, 60000);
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
    const int inMinute = int(msecsSinceEpoch - minute * 60000);
    out += m_prefix;
    appendDigits(out, inMinute / 1000, 2);
    out += '.';
    appendDigits(out, inMinute % 1000, 3);
    out += m_offset;
}

void appendRow(QByteArray &out, const link::EnteredRecord &record, TimeText &time)
{
    time.append(out, record.msecsSinceEpoch);
    out += ',';
    appendNumber(out, record.row);
    out += ',';
    appendNumber(out, record.col);
    out += ',';
    appendField(out, record.value);
    out += ',';
    appendField(out, record.unit);
    out += ',';
    appendField(out, record.counter);
    out += ',';
    QStringView received = record.received;
    if (record.isReading() && received.endsWith(u'\r'))
        received.chop(1);
    appendField(out, received);
    out += "\r\n";
}

} // namespace record
