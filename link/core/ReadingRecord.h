#pragma once
// One reading record as the instrument sends it: 21 characters, the value at
// positions 7 to 13, the unit at 15 to 20 and a carriage return at 21.

#include <QString>
#include <optional>

namespace link {

constexpr int RecordLength = 21;

struct Reading {
    QString value; // 7 characters, never converted to a number
    QString unit;  // 6 characters
};

// nullopt for a malformed record: not 21 characters, or no carriage return at the end.
std::optional<Reading> parseRecord(const QString &record);

// The value as the Data field shows it: with the comma chosen, every "." becomes ",".
QString shownValue(const QString &value, bool decimalPeriod);

// The measurement counter after one more reading: it counts up to 40000 and
// then starts again at 0; a text that is no number counts as 0.
QString nextCount(const QString &counter);

} // namespace link
