#include "record/core/LogService.h"

#include "platform/core/Clock.h"

namespace record {

LogService::LogService(const QString &folder, const QDateTime &runStart, LogWriter::Mode mode, timing::Clock &clock,
                       QObject *parent)
    : QObject(parent), m_clock(clock), m_log(folder, runStart, mode, [&clock] { return clock.monotonicMs(); }),
      m_alarm(clock.makeAlarm([this] { service(); }))
{
    m_log.writer().setCreated([this](const QString &path) {
        QMetaObject::invokeMethod(
            this, [this, path] { emit logCreated(path); }, Qt::QueuedConnection);
    });
}

LogService::~LogService()
{
    finish();
}

void LogService::append(const link::EnteredRecord &record)
{
    // Records come only while the port is open: the first since it was closed
    // comes from a new opening.
    if (m_portClosed) {
        m_portClosed = false;
        m_log.writer().retry();
    }
    m_log.append(record);
    // A record may bring the due nearer, or move it on by doing what was due:
    // the alarm follows, so that it wakes the program only for what is left.
    const auto due = m_log.msUntilDue();
    if (!due || !m_alarm->isActive() || m_clock.monotonicMs() + *due != m_alarmDue)
        schedule();
}

void LogService::schedule()
{
    if (const auto due = m_log.msUntilDue()) {
        m_alarmDue = m_clock.monotonicMs() + *due;
        m_alarm->start(*due);
    } else {
        m_alarm->stop();
    }
}

void LogService::service()
{
    m_log.service();
    schedule();
    if (const auto failure = m_log.writer().takeFailure())
        emit failed(*failure);
}

void LogService::finish()
{
    m_alarm->stop();
    m_log.finish();
}

} // namespace record
