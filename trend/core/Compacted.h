#pragma once
// The older readings of a series, compacted into time buckets of bounded number:
// what a plot needs of them (each bucket's smallest and largest value, first and
// last, each with its time, and where gaps fell) in a memory that stays the same
// however long the run.
//
// Buckets are aligned to the first reading's time and are 2^k ms wide. Newer
// readings sit in narrow buckets, older ones in wider: level 0 holds the newest
// buckets, 1 ms wide; when a level holds more than its cap, its oldest bucket
// moves up a level, merged with the one holding the other half of its doubled
// width. A bucket's width so stays below its age over the cap, whatever the run's
// length: a view of the last minutes of a long run is as fine as one of the whole
// run. The top level, when full, doubles its width in place, merging pairs, so
// that the number of levels, and the memory, has a bound.

#include <QtGlobal>

#include <deque>
#include <vector>

namespace trend {

struct Bucket {
    qint64 index = 0; // its start is the first reading's time plus index times the level's width
    qint64 firstMs = 0, lastMs = 0, lowMs = 0, highMs = 0;
    double first = 0, last = 0, low = 0, high = 0; // meaningful when any
    bool any = false; // a number fell in it, not only gaps
    // Gaps: before its first number (any gap, when no number), between its first
    // and last number, after its last number.
    bool gapLead = false, gapInside = false, gapTrail = false;

    void add(qint64 ms, double value);
    // Takes in later, the bucket after it in time.
    void merge(const Bucket &later);
};

class Compacted {
public:
    static constexpr int DefaultLevelCap = 2048;
    static constexpr int DefaultLevels = 24;

    explicit Compacted(int levelCap = DefaultLevelCap, int levels = DefaultLevels);

    // A reading, no earlier than the one before it; Gap for no number.
    void add(qint64 ms, double value);
    // Leaves at most cap buckets, in one level, as for a series that takes no more
    // readings: coarser, much smaller.
    void flatten(int cap);

    bool empty() const { return m_buckets == 0; }
    // Buckets held, in all levels: what the memory depends on.
    std::size_t bucketCount() const { return m_buckets; }
    // The most it holds, whatever the run.
    std::size_t bucketBound() const { return std::size_t(m_levelCap + 1) * std::size_t(m_maxLevels); }
    qint64 originMs() const { return m_origin; }

    // Calls f(bucket, widthMs) for every bucket, oldest first.
    template <typename F>
    void forEach(F f) const
    {
        for (std::size_t level = m_levels.size(); level-- > 0;)
            for (const Bucket &bucket : m_levels[level].buckets)
                f(bucket, qint64(1) << m_levels[level].shift);
    }

private:
    struct Level {
        int shift = 0; // buckets 2^shift ms wide
        std::deque<Bucket> buckets; // oldest first
    };
    void promote(std::size_t level);
    static std::deque<Bucket> doubled(const std::deque<Bucket> &buckets, int by);

    int m_levelCap, m_maxLevels;
    qint64 m_origin = 0;
    std::size_t m_buckets = 0;
    std::vector<Level> m_levels; // the newest, narrowest buckets first
};

} // namespace trend
