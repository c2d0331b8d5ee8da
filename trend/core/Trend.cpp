#include "trend/core/Trend.h"

#include "platform/core/TextForms.h"

#include <algorithm>

namespace trend {

bool Series::hasValue() const
{
    return std::any_of(values.begin(), values.end(), [](double v) { return !std::isnan(v); });
}

bool Trend::add(qint64 ms, const QString &value, const QString &unit)
{
    // Compared without a copy: this runs for every record at the full reception rate.
    const QStringView shownUnit = QStringView(unit).trimmed();
    // A record that was no reading has no unit: it is a gap in the series it falls into.
    const bool reading = !unit.isEmpty();
    const bool startsSeries =
        m_series.empty() || (reading && m_series.back().unitKnown && m_series.back().unit != shownUnit);
    if (startsSeries)
        m_series.push_back(Series{QString(), false, {}, {}});
    if (reading && !m_series.back().unitKnown) {
        m_series.back().unit = shownUnit.toString();
        m_series.back().unitKnown = true;
    }
    Series &series = m_series.back();
    const qint64 at = series.times.empty() ? ms : std::max(ms, series.times.back());
    series.times.push_back(at);
    series.values.push_back(textforms::parseReading(value).value_or(Gap));
    m_lastValue = value;
    if (m_lastUnit != shownUnit)
        m_lastUnit = shownUnit.toString();
    m_lastMs = at;
    ++m_count;
    // The first series has nothing before it to differ from.
    return startsSeries && m_series.size() > 1;
}

Decimated decimate(const Series &series, qint64 fromMs, qint64 toMs, int width)
{
    Decimated result;
    if (width <= 0 || toMs < fromMs)
        return result;
    result.columns.resize(std::size_t(width));
    const auto begin = std::lower_bound(series.times.begin(), series.times.end(), fromMs);
    const auto end = std::upper_bound(begin, series.times.end(), toMs);
    const double span = double(std::max<qint64>(toMs - fromMs, 1));
    const double scale = double(width - 1) / span;
    bool valueBefore = false, gapSince = false;
    for (auto it = begin; it != end; ++it) {
        const double value = series.values[std::size_t(it - series.times.begin())];
        if (std::isnan(value)) {
            gapSince = true;
            continue;
        }
        const int c = std::clamp(int(double(*it - fromMs) * scale + 0.5), 0, width - 1);
        Column &column = result.columns[std::size_t(c)];
        if (!column.any) {
            column.any = true;
            column.min = column.max = column.first = value;
            column.joined = valueBefore && !gapSince;
        } else {
            column.min = std::min(column.min, value);
            column.max = std::max(column.max, value);
        }
        column.last = value;
        if (!result.any) {
            result.any = true;
            result.low = result.high = value;
        } else {
            result.low = std::min(result.low, value);
            result.high = std::max(result.high, value);
        }
        valueBefore = true;
        gapSince = false;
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
