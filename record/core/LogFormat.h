#pragma once
// The readings log's text: comma-separated values (RFC 4180) in UTF-8, CR LF
// after every line, a header line, then one row per record entered:
//   time,row,column,value,unit,counter,received
// time is local ISO 8601 with milliseconds and the UTC offset.

#include "link/core/EnteredRecord.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <limits>

namespace record {

// A field as written: in double quotes, inner quotes doubled, when it holds a
// comma, a double quote, CR or LF.
void appendField(QByteArray &out, QStringView text);

// Local time with milliseconds and offset, such as 2026-12-13T09:30:05.123+01:00.
// The date, hour, minute and offset are worked out once a minute.
class TimeText {
public:
    void append(QByteArray &out, qint64 msecsSinceEpoch);

private:
    qint64 m_minute = std::numeric_limits<qint64>::min(); // since the epoch, of the cached prefix and offset
    QByteArray m_prefix;  // up to the seconds: 2026-12-13T09:30:
    QByteArray m_offset;  // +01:00
};

// One row with its CR LF. A reading's closing CR is left out of the received
// characters; an "ERR" row keeps every character of the bad record.
void appendRow(QByteArray &out, const link::EnteredRecord &record, TimeText &time);

} // namespace record
