#include "platform/FrameClock.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <algorithm>
#include <cmath>

FrameClock &FrameClock::instance()
{
    // Lives as long as the application, which owns it.
    static QPointer<FrameClock> clock;
    if (!clock)
        clock = new FrameClock;
    return *clock;
}

FrameClock::FrameClock() : QObject(QCoreApplication::instance())
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double rate = screen && screen->refreshRate() > 0 ? screen->refreshRate() : 60;
    // Exact, not whole milliseconds: 16 ms would paint 62.5 frames a second on a 60 Hz display.
    m_intervalNs = std::clamp(qint64(std::llround(1e9 / rate)), qint64(4'000'000), qint64(33'000'000));
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FrameClock::tick);
}

qint64 FrameClock::nsUntilDue() const
{
    return m_sinceFrame.isValid() ? m_intervalNs - m_sinceFrame.nsecsElapsed() : 0;
}

void FrameClock::request()
{
    if (m_timer.isActive())
        return;
    // The timer counts whole milliseconds: rounded up, it never fires before the due.
    m_timer.start(int((std::max<qint64>(0, nsUntilDue()) + 999'999) / 1'000'000));
}

void FrameClock::giveDueFrame()
{
    if (!m_timer.isActive() || nsUntilDue() > 0)
        return;
    m_timer.stop();
    tick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

void FrameClock::tick()
{
    m_sinceFrame.start();
    emit frameBegins();
    emit frame();
}
