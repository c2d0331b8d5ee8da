#pragma once
// The message of one logged row: a JSON object with run, seq, time, row, col,
// value, number (or null), unit, counter and received. A consumer drops
// duplicates by run and seq.

#include "publish/core/Outbox.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

namespace publish {

// The run: the log's file name without its folder and .csv.
QString runName(const QString &logPath);

// The value as a number: decimal point or comma, blanks around; null when it
// is none ("ERR", a text).
QJsonValue numberOf(const QString &value);

QByteArray payload(const QString &run, const LoggedRow &row);

} // namespace publish
