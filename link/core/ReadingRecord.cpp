/*
 * Takes value and unit text out of a 21-character record, shows the value with the chosen decimal
 * mark and advances the measurement counter.
 */
#include "link/core/ReadingRecord.h"

#include "platform/core/TextForms.h"

namespace link {

namespace {
constexpr int CounterLimit = 40000;
}

std::optional<Reading> parseRecord(const QString &record)
{
    if (record.size() != RecordLength || record.back() != QLatin1Char('\r'))
        return std::nullopt;
    return Reading{record.mid(6, 7), record.mid(14, 6)};
}

QString shownValue(const QString &value, bool decimalPeriod)
{
    if (decimalPeriod)
        return value;
    QString shown = value;
    return shown.replace(QLatin1Char('.'), QLatin1Char(','));
}

QString nextCount(const QString &counter)
{
    const double count = textforms::parseNumber(counter).value_or(0);
    // Wraps after 40000: 39999 gives 40000, 40000 gives "0"; a counter that parseNumber rejects
    // counts as 0 and so becomes 1.
    return count < CounterLimit ? textforms::plainNumber(count + 1) : QStringLiteral("0");
}

} // namespace link
