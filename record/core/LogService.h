#pragma once
// The readings log of a run as a service: it takes each entered record, does
// the log's writes and syncs when they fall due, on the clock given, and tries
// a failed log again at the first record after the port was closed (a new
// opening, by the operator or after a replug).

#include "link/core/EnteredRecord.h"
#include "record/core/ReadingsLog.h"

#include <QObject>
#include <memory>

namespace timing {
class Alarm;
class Clock;
} // namespace timing

namespace record {

class LogService : public QObject {
    Q_OBJECT
public:
    LogService(const QString &folder, const QDateTime &runStart, LogWriter::Mode mode, timing::Clock &clock,
               QObject *parent = nullptr);
    // An orderly end all the same.
    ~LogService() override;

    void append(const link::EnteredRecord &record);
    // The port was closed or lost.
    void portClosed() { m_portClosed = true; }
    // Writes and syncs what is left and closes the log. Nothing is logged afterwards.
    void finish();

    ReadingsLog &log() { return m_log; }

signals:
    // Once, when the log's file has been made: a run's first record may be its last.
    void logCreated(const QString &path);
    // Once for each failure, found when the log's due work is done.
    void failed(const record::LogFailure &failure);

private:
    void service();
    void schedule();

    timing::Clock &m_clock;
    ReadingsLog m_log;
    std::unique_ptr<timing::Alarm> m_alarm;
    qint64 m_alarmDue = 0; // on the clock, in ms
    bool m_portClosed = false;
};

} // namespace record
