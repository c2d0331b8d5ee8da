#include "logger/core/RecordSink.h"

#include <QDateTime>
#include <QFile>

namespace logger {

RecordSink::RecordSink(const QString &logFolder, timing::Clock &clock, int printFd,
                       std::function<void(const QString &)> say, record::LogWriter::Mode mode)
    : m_log(logFolder, QDateTime::fromMSecsSinceEpoch(clock.msecsSinceEpoch()), mode, clock), m_say(std::move(say))
{
    QObject::connect(&m_log, &record::LogService::failed, [this](const record::LogFailure &failure) {
        reportFailure(failure);
    });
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
    m_log.append(record);
    if (m_print)
        print(record);
}

void RecordSink::portReopened()
{
    // A log that failed is tried again at the next record, as after a new opening in the window.
    m_log.portClosed();
}

void RecordSink::reportFailure(const record::LogFailure &failure)
{
    m_say(QStringLiteral("The readings log cannot be written in %1: %2. It is tried again when the port is "
                         "next opened.")
              .arg(failure.folder, failure.reason));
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
    m_log.finish();
    if (const auto failure = m_log.log().writer().takeFailure())
        reportFailure(*failure);
}

QString RecordSink::logPath()
{
    return m_log.log().writer().logPath();
}

} // namespace logger
