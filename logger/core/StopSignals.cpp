/*
 * Turns SIGINT and SIGTERM into one queued Qt signal. The constructor blocks both in the calling
 * thread and starts a thread that waits for them and posts each one to this object's thread. The
 * destructor wakes that thread with its own SIGTERM so that it returns.
 */
#include "logger/core/StopSignals.h"

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <thread>

namespace logger {

struct StopSignals::Waiter {
    sigset_t stops;
    std::atomic<bool> ending{false};
    std::thread thread;
};

StopSignals::StopSignals(QObject *parent) : QObject(parent), m_waiter(std::make_unique<Waiter>())
{
    sigemptyset(&m_waiter->stops);
    sigaddset(&m_waiter->stops, SIGINT);
    sigaddset(&m_waiter->stops, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &m_waiter->stops, nullptr);
    m_waiter->thread = std::thread([this, waiter = m_waiter.get()] {
        for (;;) {
            int number = 0;
            if (sigwait(&waiter->stops, &number) != 0)
                continue;
            if (waiter->ending)
                return;
            QMetaObject::invokeMethod(
                this,
                [this, number] {
                    // Only the first signal is acted on; m_received stays nonzero afterwards, so
                    // later ones are dropped.
                    if (m_received == 0) {
                        m_received = number;
                        emit stopRequested(number);
                    }
                },
                Qt::QueuedConnection);
        }
    });
}

StopSignals::~StopSignals()
{
    // ending is set before the wake-up signal, so the thread returns instead of posting a stop.
    m_waiter->ending = true;
    pthread_kill(m_waiter->thread.native_handle(), SIGTERM);
    m_waiter->thread.join();
}

void ignoreBrokenPipes()
{
    ::signal(SIGPIPE, SIG_IGN);
}

} // namespace logger
