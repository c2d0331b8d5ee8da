#include "logger/core/RecordSink.h"

#include <QDateTime>
#include <QFile>

namespace logger {

RecordSink::RecordSink(const QString &logFolder, timing::Clock &clock, int printFd,
                       std::function<void(const QString &)> say, record::LogWriter::Mode mode)
    : m_clock(clock), m_log(logFolder, QDateTime::fromMSecsSinceEpoch(clock.msecsSinceEpoch()), mode,
            [&clock] { return clock.monotonicMs(); }),
      m_alarm(clock.makeAlarm([this] { service(); })), m_say(std::move(say))
{
    if (printFd >= 0) {
        m_print = std::make_unique<QFile>();
        if (!m_print->open(printFd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
            m_print.reset();
    }
}

RecordSink::~RecordSink()
{
    finish();
}

void RecordSink::enter(const link::EnteredRecord &record)
{
    if (m_finished)
        return;
    if (m_retryAtNext) {
        m_retryAtNext = false;
        m_log.writer().retry();
    }
    m_log.append(record);
    schedule();
    if (m_print)
        print(record);
}

void RecordSink::portReopened()
{
    m_retryAtNext = true;
}

void RecordSink::service()
{
    m_log.service();
    schedule();
    reportFailure();
}

void RecordSink::schedule()
{
    // Set again only when the due time moved: most records leave it where it was.
    const auto due = m_log.msUntilDue();
    if (!due) {
        m_alarm->stop();
        return;
    }
    const qint64 dueAt = m_clock.monotonicMs() + *due;
    if (m_alarm->isActive() && dueAt == m_alarmDue)
        return;
    m_alarmDue = dueAt;
    m_alarm->start(*due);
}

void RecordSink::reportFailure()
{
    if (const auto failure = m_log.writer().takeFailure())
        m_say(QStringLiteral("The readings log cannot be written in %1: %2. It is tried again when the port is "
                             "next opened.")
                  .arg(failure->folder, failure->reason));
}

void RecordSink::print(const link::EnteredRecord &record)
{
    m_printed.clear();
    record::appendRow(m_printed, record, m_printTime);
    // Unbuffered: a row reaches the reader as soon as it is entered.
    if (m_printed.size() == m_print->write(m_printed))
        return;
    // A reader that went away (the end of a pipe) ends the printing, not the run.
    m_say(QStringLiteral("Standard output cannot be written (%1); records are no longer printed.")
              .arg(m_print->errorString()));
    m_print.reset();
}

void RecordSink::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_alarm->stop();
    m_log.finish();
    reportFailure();
}

QString RecordSink::logPath()
{
    return m_log.writer().logPath();
}

} // namespace logger
