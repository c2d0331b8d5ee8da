/*
 * Backs timing::systemClock with real time: an elapsed timer for the monotonic clock, the current
 * wall clock, and alarms built on single-shot precise Qt timers. The clock is a function-local
 * static, built on the first call and shared by every caller after that.
 */
#include "platform/core/Clock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

namespace timing {
namespace {

class TimerAlarm : public Alarm {
public:
    explicit TimerAlarm(std::function<void()> ring)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, std::move(ring));
    }
    // QTimer takes an int, so the delay is clamped: a negative value rings on a coming turn of the
    // loop, and anything above INT_MAX waits INT_MAX.
    void start(qint64 ms) override { m_timer.start(int(std::clamp<qint64>(ms, 0, INT_MAX))); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

class SystemClock : public Clock {
public:
    // Started on construction, so monotonicNs counts from the first call to systemClock.
    SystemClock() { m_started.start(); }
    qint64 monotonicNs() const override { return m_started.nsecsElapsed(); }
    qint64 msecsSinceEpoch() const override { return QDateTime::currentMSecsSinceEpoch(); }
    std::unique_ptr<Alarm> makeAlarm(std::function<void()> ring) override
    {
        return std::make_unique<TimerAlarm>(std::move(ring));
    }

private:
    QElapsedTimer m_started;
};

} // namespace

Clock &systemClock()
{
    static SystemClock clock;
    return clock;
}

} // namespace timing
