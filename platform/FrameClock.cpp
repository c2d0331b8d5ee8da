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
    m_alarm = m_clock->makeAlarm([this] { tick(); });
}

void FrameClock::useClock(timing::Clock &clock)
{
    m_clock = &clock;
    m_alarm = clock.makeAlarm([this] { tick(); });
    m_lastFrameNs = -1;
}

qint64 FrameClock::nsUntilDue() const
{
    return m_lastFrameNs >= 0 ? m_intervalNs - (m_clock->monotonicNs() - m_lastFrameNs) : 0;
}

void FrameClock::request()
{
    if (m_alarm->isActive())
        return;
    // The alarm counts whole milliseconds: rounded up, it never rings before the due.
    m_alarm->start((std::max<qint64>(0, nsUntilDue()) + 999'999) / 1'000'000);
}

void FrameClock::giveDueFrame()
{
    if (!m_alarm->isActive() || nsUntilDue() > 0)
        return;
    m_alarm->stop();
    tick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

void FrameClock::tick()
{
    m_lastFrameNs = m_clock->monotonicNs();
    emit frameBegins();
    emit frame();
}
