#pragma once
// The display's frame: whatever changes on the screen at a rate the display
// cannot show (readings arriving thousands a second) asks for the next frame
// and does its screen work then, once for all the changes, so the window is
// painted at most once a frame however fast they come.

#include "platform/core/Clock.h"

#include <QObject>
#include <memory>

class FrameClock : public QObject {
    Q_OBJECT
public:
    // The one clock of the program's thread.
    static FrameClock &instance();

    // frame() at the next frame: as soon as the event loop is free when the
    // last frame is a frame's time ago, otherwise a frame's time after it.
    void request();
    // Whether a frame is asked for and not yet given.
    bool pending() const { return m_alarm->isActive(); }
    // Gives the frame asked for now, when it is due already, and paints what
    // it changed: work at a pace slower than the display is shown in the turn
    // of the event loop that did it, not three turns later.
    void giveDueFrame();

    // The display's frame time; a frame is never given sooner after the last.
    qint64 intervalNs() const { return m_intervalNs; }
    // The same in whole milliseconds, rounded up.
    int intervalMs() const { return int((m_intervalNs + 999'999) / 1'000'000); }

    // The time frames are counted on, from the clock seam.
    qint64 nowNs() const { return m_clock->monotonicNs(); }
    // Tests drive the frames with a clock of their own; it must outlive its use here.
    void useClock(timing::Clock &clock);

signals:
    // Before frame(): what is still on its way to the screen is taken then.
    void frameBegins();
    void frame();

private:
    FrameClock();
    void tick();
    qint64 nsUntilDue() const;

    timing::Clock *m_clock = &timing::systemClock();
    std::unique_ptr<timing::Alarm> m_alarm;
    qint64 m_lastFrameNs = -1; // on m_clock; -1 before the first frame
    qint64 m_intervalNs;
};
