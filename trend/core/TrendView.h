#pragma once
// What the trend window shows of a run: the time window (following the newest
// reading or held where the operator zoomed and panned it), whether the view is
// paused while readings go on, and the value range. Widget-free; the window
// shows it and edits it.

#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>

namespace trend {

struct TimeWindow {
    qint64 fromMs = 0, toMs = 0;
    qint64 width() const { return toMs - fromMs; }
    bool operator==(const TimeWindow &other) const { return fromMs == other.fromMs && toMs == other.toMs; }
};

struct ValueRange {
    double low = 0, high = 0;
};

class TrendView {
public:
    // The narrowest window zoom gives, and the one a run of a moment spreads over.
    static constexpr qint64 MinWidthMs = 1000;

    // The window for a run whose readings lie from firstMs to lastMs.
    TimeWindow window(qint64 firstMs, qint64 lastMs) const;

    // Follows the newest reading again, showing its last spanMs (0: all of the run).
    void follow(qint64 spanMs);
    bool following() const { return !m_held; }
    qint64 spanMs() const { return m_spanMs; }

    // Widens (factor > 1) or narrows the window about atMs, which stays where it
    // was on the axis. Kept inside the run; a window that reaches the newest
    // reading follows it from then on.
    void zoom(double factor, qint64 atMs, qint64 firstMs, qint64 lastMs);
    // Moves the window by deltaMs (later when positive), kept inside the run.
    void pan(qint64 deltaMs, qint64 firstMs, qint64 lastMs);

    // Paused, the view ends where the run ended when it was paused.
    void setPaused(bool paused, qint64 lastMs);
    bool paused() const { return m_paused; }

    // A fixed value range holds for the unit it was set in; other units, and
    // a range that is no range, are shown automatically.
    bool setFixedRange(double low, double high, const QString &unit);
    void setAutomaticRange() { m_range.reset(); }
    bool fixedRangeSet() const { return m_range.has_value(); }
    std::optional<ValueRange> fixedRange(const QString &unit) const;

private:
    qint64 endOf(qint64 lastMs) const { return m_paused ? m_pausedAtMs : lastMs; }
    void hold(TimeWindow window, qint64 firstMs, qint64 lastMs);

    bool m_held = false;
    TimeWindow m_heldWindow;
    qint64 m_spanMs = 0;
    bool m_paused = false;
    qint64 m_pausedAtMs = 0;
    std::optional<std::pair<ValueRange, QString>> m_range;
};

} // namespace trend
