#pragma once
// A clock that moves only when the test moves it: advance() rings every alarm
// that falls due on the way, in the order of their times, with the clock set
// to each one's time as it rings.

#include "platform/core/Clock.h"

#include <QtGlobal>
#include <vector>

class ManualClock : public timing::Clock {
public:
    explicit ManualClock(qint64 startMsecsSinceEpoch = 1'765'000'000'000);
    ~ManualClock() override;

    qint64 monotonicNs() const override { return m_nowNs; }
    qint64 msecsSinceEpoch() const override { return m_epochAtZeroMs + m_nowNs / 1'000'000; }
    std::unique_ptr<timing::Alarm> makeAlarm(std::function<void()> ring) override;

    void advanceNs(qint64 ns);
    void advance(qint64 ms) { advanceNs(ms * 1'000'000); }
    // Alarms active now, for a test that checks nothing waits.
    int activeAlarms() const;

private:
    class ManualAlarm;
    friend class ManualAlarm;
    qint64 m_nowNs = 0;
    qint64 m_epochAtZeroMs;
    qint64 m_started = 0; // orders alarms that fall due at the same time
    std::vector<ManualAlarm *> m_alarms;
};
