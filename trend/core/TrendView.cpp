/*
 * Works out which part of a run the trend shows. Zoom and pan take the current window, scale or
 * shift it, and pass it to hold, which clamps it into the run and either freezes it or returns to
 * following. While paused, the run ends where it ended at pause time.
 */
#include "trend/core/TrendView.h"

#include <algorithm>
#include <cmath>

namespace trend {

TimeWindow TrendView::window(qint64 firstMs, qint64 lastMs) const
{
    if (m_held)
        return m_heldWindow;
    const qint64 last = endOf(lastMs);
    // With span 0 the whole run shows, and the minimum width still applies: first 0 and last 400
    // give {0, 1000}.
    const qint64 from = m_spanMs > 0 ? last - m_spanMs : std::min(firstMs, last);
    return {from, std::max(last, from + MinWidthMs)};
}

void TrendView::follow(qint64 spanMs)
{
    m_held = false;
    m_spanMs = std::max<qint64>(0, spanMs);
}

void TrendView::hold(TimeWindow w, qint64 firstMs, qint64 lastMs)
{
    const qint64 last = endOf(lastMs);
    const qint64 runWidth = std::max(last - firstMs, MinWidthMs);
    const qint64 width = std::clamp(w.width(), MinWidthMs, runWidth);
    // When the run is narrower than the window, the upper bound falls back to firstMs, so clamp
    // never gets a low bound above its high bound.
    const qint64 from = std::clamp(w.fromMs, firstMs, std::max(firstMs, last - width));
    if (from + width >= last) {
        // Reaching the newest reading, the window goes on with it.
        follow(from <= firstMs ? 0 : width);
        return;
    }
    m_held = true;
    m_heldWindow = {from, from + width};
}

void TrendView::zoom(double factor, qint64 atMs, qint64 firstMs, qint64 lastMs)
{
    // The negated test rejects NaN as well as zero and negative factors.
    if (!(factor > 0))
        return;
    const TimeWindow now = window(firstMs, lastMs);
    const qint64 at = std::clamp(atMs, now.fromMs, now.toMs);
    const qint64 width = std::max(MinWidthMs, qint64(std::llround(double(now.width()) * factor)));
    const double share = double(at - now.fromMs) / double(std::max<qint64>(1, now.width()));
    // The point at keeps its share of the width: window {0, 10000}, at 2500 and factor 0.5 give
    // width 5000 and share 0.25, so the new window is {1250, 6250}.
    const qint64 from = at - qint64(std::llround(share * double(width)));
    hold({from, from + width}, firstMs, lastMs);
}

void TrendView::pan(qint64 deltaMs, qint64 firstMs, qint64 lastMs)
{
    const TimeWindow now = window(firstMs, lastMs);
    // A window showing all of a run still growing keeps its width when moved.
    hold({now.fromMs + deltaMs, now.toMs + deltaMs}, firstMs, lastMs);
}

void TrendView::setPaused(bool paused, qint64 lastMs)
{
    // Only the switch into pause records the end, so pausing again does not move it.
    if (paused && !m_paused)
        m_pausedAtMs = lastMs;
    m_paused = paused;
}

bool TrendView::setFixedRange(double low, double high, const QString &unit)
{
    if (!(std::isfinite(low) && std::isfinite(high) && high > low))
        return false;
    m_range = {{low, high}, unit};
    return true;
}

std::optional<ValueRange> TrendView::fixedRange(const QString &unit) const
{
    if (m_range && m_range->second == unit)
        return m_range->first;
    return std::nullopt;
}

} // namespace trend
