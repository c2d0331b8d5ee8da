/*
 * Each alarm registers itself with its clock when made and unregisters when destroyed, so the
 * clock's list holds only live alarms. Starting an alarm records a due time relative to the
 * clock's current nanoseconds, plus a start number. Advancing rings due alarms one at a time,
 * earliest first and earlier start first on a tie.
 */
#include "ManualClock.h"

#include <algorithm>
#include <limits>

class ManualClock::ManualAlarm : public timing::Alarm {
public:
    ManualAlarm(ManualClock &clock, std::function<void()> ring) : m_clock(clock), m_ring(std::move(ring))
    {
        m_clock.m_alarms.push_back(this);
    }
    ~ManualAlarm() override
    {
        auto &alarms = m_clock.m_alarms;
        // Erasing here keeps the clock from ever ringing an alarm through a dangling pointer.
        alarms.erase(std::remove(alarms.begin(), alarms.end(), this), alarms.end());
    }
    void start(qint64 ms) override
    {
        // A negative delay counts as zero, so the alarm falls due at once and rings on the next
        // advance, even advance(0).
        m_dueNs = m_clock.m_nowNs + std::max<qint64>(0, ms) * 1'000'000;
        // A restart takes a new, higher number, so it loses ties to alarms started before it.
        m_order = ++m_clock.m_started;
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    ManualClock &m_clock;
    std::function<void()> m_ring;
    qint64 m_dueNs = 0;
    qint64 m_order = 0;
    bool m_active = false;
};

ManualClock::ManualClock(qint64 startMsecsSinceEpoch) : m_epochAtZeroMs(startMsecsSinceEpoch) {}

ManualClock::~ManualClock() = default;

std::unique_ptr<timing::Alarm> ManualClock::makeAlarm(std::function<void()> ring)
{
    return std::make_unique<ManualAlarm>(*this, std::move(ring));
}

void ManualClock::advanceNs(qint64 ns)
{
    // The target is fixed before any ring, so an alarm a callback starts rings in this same
    // advance if it falls due by then.
    const qint64 target = m_nowNs + std::max<qint64>(0, ns);
    for (;;) {
        ManualAlarm *next = nullptr;
        for (ManualAlarm *alarm : m_alarms) {
            if (alarm->m_active && alarm->m_dueNs <= target &&
                (!next || alarm->m_dueNs < next->m_dueNs ||
                 (alarm->m_dueNs == next->m_dueNs && alarm->m_order < next->m_order)))
                next = alarm;
        }
        if (!next)
            break;
        m_nowNs = std::max(m_nowNs, next->m_dueNs);
        // The alarm is cleared before its callback so the callback may start it again; the list is
        // rescanned afterwards because callbacks may make or destroy alarms.
        next->m_active = false;
        next->m_ring();
    }
    m_nowNs = target;
}

int ManualClock::activeAlarms() const
{
    return int(std::count_if(m_alarms.begin(), m_alarms.end(), [](const ManualAlarm *a) { return a->m_active; }));
}
