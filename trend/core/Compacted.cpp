/*
 * Keeps a bounded summary of a time series in buckets 2^shift ms wide, spread over levels.
 * Compacted::add puts each reading into the newest level's last bucket and opens a new one when
 * the index changes. When a level exceeds its cap, promote moves its oldest bucket up one level
 * and merges it with an upper bucket of equal index. Bucket::add and Bucket::merge keep first,
 * last, low and high with their times, plus where gaps fell; flatten collapses everything into one
 * coarse level.
 */
#include "trend/core/Compacted.h"

#include <algorithm>
#include <cmath>

namespace trend {

void Bucket::add(qint64 ms, double value)
{
    if (std::isnan(value)) {
        (any ? gapTrail : gapLead) = true;
        return;
    }
    if (!any) {
        any = true;
        first = last = low = high = value;
        firstMs = lastMs = lowMs = highMs = ms;
        return;
    }
    gapInside = gapInside || gapTrail;
    gapTrail = false;
    last = value;
    lastMs = ms;
    // Of equal extremes, the first is kept.
    if (value < low) {
        low = value;
        lowMs = ms;
    }
    if (value > high) {
        high = value;
        highMs = ms;
    }
}

void Bucket::merge(const Bucket &later)
{
    // A bucket without a number keeps its gaps only in gapLead, so that flag alone decides whether
    // a gap joins this bucket's start or end.
    if (!later.any) { // only gaps
        if (later.gapLead)
            (any ? gapTrail : gapLead) = true;
        return;
    }
    if (!any) {
        // The copy would overwrite this bucket's index and its own leading gap, so both are saved
        // and restored.
        const bool gapBefore = gapLead || later.gapLead;
        const qint64 keptIndex = index;
        *this = later;
        index = keptIndex;
        gapLead = gapBefore;
        return;
    }
    // Any gap at this bucket's end, or at the start or inside of later, now lies between the
    // merged first and last numbers.
    gapInside = gapInside || gapTrail || later.gapLead || later.gapInside;
    gapTrail = later.gapTrail;
    last = later.last;
    lastMs = later.lastMs;
    if (later.low < low) {
        low = later.low;
        lowMs = later.lowMs;
    }
    if (later.high > high) {
        high = later.high;
        highMs = later.highMs;
    }
}

Compacted::Compacted(int levelCap, int levels) : m_levelCap(std::max(2, levelCap)), m_maxLevels(std::max(1, levels))
{
}

void Compacted::add(qint64 ms, double value)
{
    if (m_levels.empty()) {
        m_origin = ms;
        m_levels.push_back(Level{});
    }
    Level &newest = m_levels.front();
    // Example: origin 1000, ms 1005, shift 0 give index 5; readings within the same 2^shift ms
    // share an index and so a bucket.
    const qint64 index = (ms - m_origin) >> newest.shift;
    if (newest.buckets.empty() || newest.buckets.back().index != index) {
        newest.buckets.push_back(Bucket{});
        newest.buckets.back().index = index;
        ++m_buckets;
    }
    newest.buckets.back().add(ms, value);
    if (newest.buckets.size() > std::size_t(m_levelCap))
        promote(0);
}

// Moves the oldest bucket of a level that holds too many up a level, or, at the
// top, doubles the level's width.
void Compacted::promote(std::size_t level)
{
    for (; level < m_levels.size(); ++level) {
        Level &from = m_levels[level];
        if (from.buckets.size() <= std::size_t(m_levelCap))
            return;
        // No level may be added past m_maxLevels, so the top level widens in place instead.
        if (level + 1 == std::size_t(m_maxLevels)) {
            // The top: merge pairs until it holds at most half its cap.
            while (from.buckets.size() > std::size_t(m_levelCap) / 2) {
                m_buckets -= from.buckets.size();
                from.buckets = doubled(from.buckets, 1);
                m_buckets += from.buckets.size();
                ++from.shift;
            }
            return;
        }
        if (level + 1 == m_levels.size())
            m_levels.push_back(Level{m_levels[level].shift + 1, {}});
        Level &lower = m_levels[level], &upper = m_levels[level + 1];
        Bucket moved = lower.buckets.front();
        lower.buckets.pop_front();
        // The shift difference is used, not 1, because the upper level may have widened in place;
        // with a difference of 1, index 7 becomes 3.
        moved.index >>= upper.shift - lower.shift;
        if (!upper.buckets.empty() && upper.buckets.back().index == moved.index) {
            upper.buckets.back().merge(moved);
            --m_buckets;
        } else {
            upper.buckets.push_back(moved);
        }
    }
}

std::deque<Bucket> Compacted::doubled(const std::deque<Bucket> &buckets, int by)
{
    std::deque<Bucket> merged;
    for (Bucket bucket : buckets) {
        bucket.index >>= by;
        if (!merged.empty() && merged.back().index == bucket.index)
            merged.back().merge(bucket);
        else
            merged.push_back(bucket);
    }
    return merged;
}

void Compacted::flatten(int cap)
{
    if (m_levels.empty())
        return;
    cap = std::max(1, cap);
    Level flat{m_levels.back().shift, {}};
    forEach([&](const Bucket &bucket, qint64 width) {
        Bucket wider = bucket;
        int shift = 0;
        // Finds the smallest shift that brings this bucket's width up to the flat level's; width 4
        // with flat shift 5 gives shift 3.
        while ((width << shift) < (qint64(1) << flat.shift))
            ++shift;
        wider.index >>= shift;
        if (!flat.buckets.empty() && flat.buckets.back().index == wider.index)
            flat.buckets.back().merge(wider);
        else
            flat.buckets.push_back(wider);
    });
    while (flat.buckets.size() > std::size_t(cap)) {
        flat.buckets = doubled(flat.buckets, 1);
        ++flat.shift;
    }
    m_buckets = flat.buckets.size();
    m_levels.clear();
    m_levels.push_back(std::move(flat));
    m_levels.shrink_to_fit();
    // With a single level left as the top, later adds widen it in place instead of adding levels.
    m_maxLevels = 1;
    m_levelCap = std::max(2, cap);
}

} // namespace trend
