#pragma once
// The readings of a run as series against time, and their reduction to the
// pixel columns of a plot. Widget-free, so that what is drawn can be checked.

#include "trend/core/Compacted.h"

#include <QString>
#include <QtGlobal>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace trend {

constexpr double Gap = std::numeric_limits<double>::quiet_NaN();

// How much a run keeps, whatever its length: the memory of the trend.
struct Limits {
    // Readings a series keeps as taken, the newest: between this and twice this
    // (16 bytes each). At 4,388 readings a second, the last 7 s at least; at 45, 12 minutes.
    int recent = 32768;
    // The older ones, compacted (Compacted.h): buckets in a level, levels.
    int levelCap = Compacted::DefaultLevelCap;
    int levels = Compacted::DefaultLevels;
    // Series kept; the oldest are let go (the window shows the current one and
    // names the unit before it).
    int series = 16;
    // What a series keeps once a unit change started the next: readings as taken, buckets.
    int closedRecent = 1024;
    int closedBuckets = 1024;
};

// Readings in one unit. Times never go back: a reading stamped before the one
// ahead of it (the clock set back) counts as taken at the same time.
struct Series {
    explicit Series(const Limits &limits = {}) : older(limits.levelCap, limits.levels) {}

    QString unit; // as sent, without the blanks that pad it
    bool unitKnown = false; // false while only records that were no reading came
    // The newest readings, as taken: ms since the epoch, and the value (Gap where
    // the reading was no number: "ERR" and the like).
    std::vector<qint64> recentTimes;
    std::vector<double> recentValues;
    // Every reading before recentTimes.front(), compacted.
    Compacted older;
    qint64 count = 0;   // every reading taken into it, kept as taken or compacted
    qint64 firstMs = 0; // the first reading's time
    qint64 lastMs = 0;  // the last reading's

    bool empty() const { return count == 0; }
    // The time from which on readings are kept as taken (later than lastMs when none is).
    qint64 recentFromMs() const { return recentTimes.empty() ? lastMs + 1 : recentTimes.front(); }
};

class Trend {
public:
    explicit Trend(const Limits &limits = {}) : m_limits(limits) {}

    // A reading as entered: value as written (period or comma), unit as sent
    // (empty for a record that was no reading). True when its unit differs from
    // the readings' before it, which starts a new series.
    // number is the value read as a number, nullopt where it is none.
    bool add(qint64 ms, const QString &value, std::optional<double> number, const QString &unit);
    // The same, reading the number from the value's text.
    bool add(qint64 ms, const QString &value, const QString &unit);

    // The latest series, oldest first (at most Limits::series of them).
    const std::vector<Series> &series() const { return m_series; }
    // The series readings go into now; nullptr before the first reading.
    const Series *current() const { return m_series.empty() ? nullptr : &m_series.back(); }
    const QString &lastValue() const { return m_lastValue; }
    const QString &lastUnit() const { return m_lastUnit; }
    qint64 lastMs() const { return m_lastMs; }
    // Readings and gaps in every series, those let go included.
    qint64 count() const { return m_count; }
    const Limits &limits() const { return m_limits; }

private:
    void close(Series &series) const;

    Limits m_limits;
    std::vector<Series> m_series;
    QString m_lastValue, m_lastUnit;
    qint64 m_lastMs = 0;
    qint64 m_count = 0;
};

// Moves a series' oldest readings as taken into its compacted part, keeping the newest keep.
void compactRecent(Series &series, std::size_t keep);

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
// (fromMs at column 0, toMs at the last). Where the series keeps its readings as
// taken, the columns are exactly theirs. Over its compacted part, each bucket
// gives its first, last, smallest and largest value at their own times, and its
// gaps: a column's range is exact where no bucket straddles its edges (buckets
// are far narrower than the columns of any plot of the run), and never wider
// than the readings' in it; a gap in a bucket breaks the line at the bucket.
Decimated decimate(const Series &series, qint64 fromMs, qint64 toMs, int width);

// Round steps for an axis from low to high with at most maxCount ticks: the
// tick values, multiples of a step of 1, 2 or 5 times a power of ten.
std::vector<double> valueTicks(double low, double high, int maxCount);
// The step's decimals needed to tell the ticks apart.
int tickDecimals(const std::vector<double> &ticks);

// A step of whole seconds, minutes or hours giving at most maxCount ticks from fromMs to toMs.
qint64 timeStepMs(qint64 fromMs, qint64 toMs, int maxCount);

} // namespace trend
