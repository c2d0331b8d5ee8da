#include "trend/core/Trend.h"

#include "platform/core/TextForms.h"

#include <algorithm>

namespace trend {

bool Trend::add(qint64 ms, const QString &value, const QString &unit)
{
    return add(ms, value, textforms::parseReading(value), unit);
}

bool Trend::add(qint64 ms, const QString &value, std::optional<double> number, const QString &unit)
{
    // Compared without a copy: this runs for every record at the full reception rate.
    const QStringView shownUnit = QStringView(unit).trimmed();
    // A record that was no reading has no unit: it is a gap in the series it falls into.
    const bool reading = !unit.isEmpty();
    const bool startsSeries =
        m_series.empty() || (reading && m_series.back().unitKnown && m_series.back().unit != shownUnit);
    if (startsSeries) {
        if (!m_series.empty())
            close(m_series.back());
        if (m_series.size() >= std::size_t(std::max(1, m_limits.series)))
            m_series.erase(m_series.begin());
        m_series.emplace_back(m_limits);
    }
    if (reading && !m_series.back().unitKnown) {
        m_series.back().unit = shownUnit.toString();
        m_series.back().unitKnown = true;
    }
    Series &series = m_series.back();
    const qint64 at = series.empty() ? ms : std::max(ms, series.lastMs);
    if (series.empty())
        series.firstMs = at;
    series.lastMs = at;
    ++series.count;
    // Grown by doubling, but never past twice Limits::recent.
    const std::size_t recent = std::size_t(std::max(1, m_limits.recent));
    if (series.recentTimes.size() == series.recentTimes.capacity()) {
        const std::size_t grown = std::min(std::max<std::size_t>(16, 2 * series.recentTimes.size()), 2 * recent);
        series.recentTimes.reserve(grown);
        series.recentValues.reserve(grown);
    }
    series.recentTimes.push_back(at);
    series.recentValues.push_back(number.value_or(Gap));
    // Compacted by halves, so that each reading moves once.
    if (series.recentTimes.size() >= 2 * recent)
        compactRecent(series, recent);
    m_lastValue = value;
    if (m_lastUnit != shownUnit)
        m_lastUnit = shownUnit.toString();
    m_lastMs = at;
    ++m_count;
    // The first series has nothing before it to differ from.
    return startsSeries && m_series.size() > 1;
}

// A series that takes no more readings keeps less of them.
void Trend::close(Series &series) const
{
    compactRecent(series, std::size_t(std::max(0, m_limits.closedRecent)));
    series.recentTimes.shrink_to_fit();
    series.recentValues.shrink_to_fit();
    series.older.flatten(m_limits.closedBuckets);
}

void compactRecent(Series &series, std::size_t keep)
{
    if (series.recentTimes.size() <= keep)
        return;
    const std::size_t moved = series.recentTimes.size() - keep;
    for (std::size_t i = 0; i < moved; ++i)
        series.older.add(series.recentTimes[i], series.recentValues[i]);
    series.recentTimes.erase(series.recentTimes.begin(), series.recentTimes.begin() + std::ptrdiff_t(moved));
    series.recentValues.erase(series.recentValues.begin(), series.recentValues.begin() + std::ptrdiff_t(moved));
}

namespace {

// Spreads values in time order over the columns, as decimate() describes.
class Reducer {
public:
    Reducer(qint64 fromMs, qint64 toMs, int width, Decimated &result)
        : m_from(fromMs), m_to(toMs), m_last(width - 1),
          m_scale(double(width - 1) / double(std::max<qint64>(toMs - fromMs, 1))), m_result(result)
    {
    }

    // A gap outside the span changes nothing: no value in it lies on both sides of it.
    void gap() { m_gapSince = true; }

    // A value known to be a number, in the span.
    void value(qint64 ms, double value)
    {
        const int c = std::clamp(int(double(ms - m_from) * m_scale + 0.5), 0, m_last);
        Column &column = m_result.columns[std::size_t(c)];
        if (!column.any) {
            column.any = true;
            column.min = column.max = column.first = value;
            column.joined = m_valueBefore && !m_gapSince;
        } else {
            column.min = std::min(column.min, value);
            column.max = std::max(column.max, value);
        }
        column.last = value;
        if (!m_result.any) {
            m_result.any = true;
            m_result.low = m_result.high = value;
        } else {
            m_result.low = std::min(m_result.low, value);
            m_result.high = std::max(m_result.high, value);
        }
        m_valueBefore = true;
        m_gapSince = false;
    }

    void valueIfIn(qint64 ms, double v)
    {
        if (ms >= m_from && ms <= m_to)
            value(ms, v);
    }

    void bucket(const Bucket &bucket)
    {
        if (bucket.gapLead)
            gap();
        if (!bucket.any)
            return;
        valueIfIn(bucket.firstMs, bucket.first);
        // Where between the first and the last a gap fell is not kept: the line
        // breaks before each value after the first.
        const auto later = [&](qint64 ms, double v) {
            if (bucket.gapInside)
                gap();
            valueIfIn(ms, v);
        };
        if (bucket.lowMs <= bucket.highMs) {
            later(bucket.lowMs, bucket.low);
            later(bucket.highMs, bucket.high);
        } else {
            later(bucket.highMs, bucket.high);
            later(bucket.lowMs, bucket.low);
        }
        later(bucket.lastMs, bucket.last);
        if (bucket.gapTrail)
            gap();
    }

private:
    qint64 m_from, m_to;
    int m_last;
    double m_scale;
    Decimated &m_result;
    bool m_valueBefore = false, m_gapSince = false;
};

} // namespace

Decimated decimate(const Series &series, qint64 fromMs, qint64 toMs, int width)
{
    Decimated result;
    if (width <= 0 || toMs < fromMs)
        return result;
    result.columns.resize(std::size_t(width));
    Reducer reducer(fromMs, toMs, width, result);
    // The compacted part, only where the span reaches into it.
    if (!series.older.empty() && fromMs <= series.recentFromMs()) {
        series.older.forEach([&](const Bucket &bucket, qint64) {
            // A bucket of gaps alone may lie between two values of the span.
            if (!bucket.any || (bucket.lastMs >= fromMs && bucket.firstMs <= toMs))
                reducer.bucket(bucket);
        });
    }
    const auto &times = series.recentTimes;
    const auto begin = std::lower_bound(times.begin(), times.end(), fromMs);
    const auto end = std::upper_bound(begin, times.end(), toMs);
    for (auto it = begin; it != end; ++it) {
        const double value = series.recentValues[std::size_t(it - times.begin())];
        if (std::isnan(value))
            reducer.gap();
        else
            reducer.value(*it, value);
    }
    return result;
}

std::vector<double> valueTicks(double low, double high, int maxCount)
{
    std::vector<double> ticks;
    if (!(high > low) || maxCount < 2)
        return ticks;
    // The smallest round step that gives no more than maxCount ticks.
    const auto countFor = [&](double step) {
        return std::floor(high / step + 1e-9) - std::ceil(low / step - 1e-9) + 1;
    };
    double step = 0;
    for (double power = std::pow(10.0, std::floor(std::log10((high - low) / maxCount))); step == 0; power *= 10) {
        for (double factor : {1.0, 2.0, 5.0}) {
            if (countFor(factor * power) <= maxCount) {
                step = factor * power;
                break;
            }
        }
    }
    for (double tick = std::ceil(low / step) * step; tick <= high + step * 1e-9; tick += step)
        ticks.push_back(std::abs(tick) < step * 1e-9 ? 0.0 : tick);
    return ticks;
}

int tickDecimals(const std::vector<double> &ticks)
{
    if (ticks.size() < 2)
        return 0;
    const double step = ticks[1] - ticks[0];
    return std::clamp(int(std::ceil(-std::log10(step) - 1e-9)), 0, 9);
}

qint64 timeStepMs(qint64 fromMs, qint64 toMs, int maxCount)
{
    static const qint64 steps[] = {1000, 2000, 5000, 10000, 15000, 30000, 60000, 120000, 300000, 600000,
                                   900000, 1800000, 3600000, 7200000, 10800000, 21600000, 43200000, 86400000};
    const qint64 span = std::max<qint64>(toMs - fromMs, 1);
    for (qint64 step : steps)
        if (span / step < maxCount)
            return step;
    return (span / maxCount / 86400000 + 1) * 86400000;
}

} // namespace trend
