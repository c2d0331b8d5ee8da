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
    m_intervalMs = std::clamp(int(std::floor(1000 / rate)), 4, 33);
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FrameClock::tick);
}

void FrameClock::request()
{
    if (m_timer.isActive())
        return;
    const qint64 since = m_sinceFrame.isValid() ? m_sinceFrame.elapsed() : m_intervalMs;
    m_timer.start(int(std::max<qint64>(0, m_intervalMs - since)));
}

void FrameClock::giveDueFrame()
{
    if (!m_timer.isActive() || m_timer.remainingTime() > 0)
        return;
    m_timer.stop();
    tick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

void FrameClock::tick()
{
    m_sinceFrame.start();
    emit frame();
}
