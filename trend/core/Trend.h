#pragma once
// The readings of a run as series against time, and their reduction to the
// pixel columns of a plot. Widget-free, so that what is drawn can be checked.

#include <QString>
#include <QtGlobal>

#include <cmath>
#include <limits>
#include <vector>

namespace trend {

constexpr double Gap = std::numeric_limits<double>::quiet_NaN();

// Readings in one unit. Times never go back: a reading stamped before the one
// ahead of it (the clock set back) counts as taken at the same time.
struct Series {
    QString unit; // as sent, without the blanks that pad it
    bool unitKnown = false; // false while only records that were no reading came
    std::vector<qint64> times;  // ms since the epoch
    std::vector<double> values; // Gap where the reading was no number ("ERR" and the like)

    bool hasValue() const;
};

class Trend {
public:
    // A reading as entered: value as written (period or comma), unit as sent
    // (empty for a record that was no reading). True when its unit differs from
    // the readings' before it, which starts a new series.
    bool add(qint64 ms, const QString &value, const QString &unit);

    const std::vector<Series> &series() const { return m_series; }
    // The series readings go into now; nullptr before the first reading.
    const Series *current() const { return m_series.empty() ? nullptr : &m_series.back(); }
    const QString &lastValue() const { return m_lastValue; }
    const QString &lastUnit() const { return m_lastUnit; }
    qint64 lastMs() const { return m_lastMs; }
    // Readings and gaps in every series.
    qint64 count() const { return m_count; }

private:
    std::vector<Series> m_series;
    QString m_lastValue, m_lastUnit;
    qint64 m_lastMs = 0;
    qint64 m_count = 0;
};

// One pixel column: the smallest and largest value whose time falls in it,
// the first and last in time order, and whether a line joins it to the
// column with values before it (no gap between them).
struct Column {
    double min = 0, max = 0, first = 0, last = 0;
    bool any = false;
    bool joined = false;
};

struct Decimated {
    std::vector<Column> columns;
    double low = 0, high = 0; // over every column; equal when there is one value
    bool any = false;
};

// The readings from fromMs to toMs, both included, spread over width columns
// (fromMs at column 0, toMs at the last).
Decimated decimate(const Series &series, qint64 fromMs, qint64 toMs, int width);

// Round steps for an axis from low to high with at most maxCount ticks: the
// tick values, multiples of a step of 1, 2 or 5 times a power of ten.
std::vector<double> valueTicks(double low, double high, int maxCount);
// The step's decimals needed to tell the ticks apart.
int tickDecimals(const std::vector<double> &ticks);

// A step of whole seconds, minutes or hours giving at most maxCount ticks from fromMs to toMs.
qint64 timeStepMs(qint64 fromMs, qint64 toMs, int maxCount);

} // namespace trend
