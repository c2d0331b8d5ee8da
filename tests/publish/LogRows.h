#pragma once
// Rows appended to a readings log as the program writes them, readings with
// values that say their number: reading n is n / 1000 V in row n.

#include "link/core/EnteredRecord.h"
#include "record/core/LogFormat.h"
#include "record/core/LogWriter.h"

#include <QFile>

inline link::EnteredRecord reading(int n)
{
    link::EnteredRecord record;
    record.msecsSinceEpoch = 1765600000000LL + n;
    record.row = n % 400 + 1;
    record.col = 1;
    record.value = QString::number(n / 1000.0, 'f', 4);
    record.unit = QStringLiteral("V");
    record.counter = QString::number(n);
    record.received = QStringLiteral("DCV ") + record.value + QStringLiteral(" V");
    return record;
}

// Rows first to first + count - 1; the header when the log is new.
inline void appendRows(const QString &path, int first, int count)
{
    QFile file(path);
    const bool fresh = !file.exists();
    if (!file.open(QIODevice::Append))
        return;
    QByteArray bytes = fresh ? record::LogHeader : QByteArray();
    record::TimeText time;
    for (int n = first; n < first + count; ++n)
        record::appendRow(bytes, reading(n), time);
    file.write(bytes);
}
