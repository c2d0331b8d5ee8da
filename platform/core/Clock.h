#pragma once
// The one seam for time. What waits (the port watch, the log's write and sync
// delays, query timeouts, the frame clock) asks a Clock for the time and for
// alarms, so that tests drive time instead of waiting for it.

#include <QtGlobal>
#include <functional>
#include <memory>

namespace timing {

// A single-shot alarm: rings once, on the thread that made it, after the time
// it was started with, unless stopped or started again first.
class Alarm {
public:
    virtual ~Alarm() = default;
    virtual void start(qint64 ms) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // A clock that never goes back, in nanoseconds from an arbitrary start.
    virtual qint64 monotonicNs() const = 0;
    qint64 monotonicMs() const { return monotonicNs() / 1'000'000; }
    // The wall clock, for what is written down with a date.
    virtual qint64 msecsSinceEpoch() const = 0;
    // ring runs from the event loop, never from inside start().
    virtual std::unique_ptr<Alarm> makeAlarm(std::function<void()> ring) = 0;
};

// Real time and Qt's precise timers.
Clock &systemClock();

} // namespace timing
