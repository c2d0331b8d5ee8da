#pragma once
// The readings log of this run, fed by the reading model, and the offer at
// start-up to put back what a crashed run left.

#include "link/core/EnteredRecord.h"
#include "record/core/LogService.h"

#include <QObject>

struct Context;
class Acquisition;

namespace record {
struct LoggedRun;
}

class RunLog : public QObject {
    Q_OBJECT
public:
    RunLog(Context &context, Acquisition &acquisition);
    ~RunLog() override;

    // Once the main window shows: asks about each crashed run that left readings.
    void offerRecovery();
    // Exit: the log is closed and its mark removed, so the next start asks nothing.
    void endRun();

    // Off only for the benchmark's figure without the log.
    void setLogging(bool on) { m_logging = on; }

    void append(const link::EnteredRecord &record);
    // The run's log file; empty until its first row was written.
    QString logPath() { return m_service.log().writer().logPath(); }

signals:
    void logCreated(const QString &path);

private:
    void reportFailure(const record::LogFailure &failure);
    void logRecovered(const record::LoggedRun &run, const QString &fromLog);

    Context &m_context;
    Acquisition &m_acquisition;
    record::LogService m_service;
    bool m_logging = true;
    bool m_reportPending = false;
};
