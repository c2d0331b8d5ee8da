#pragma once
// The readings log of this run, fed by reception, and the offer at start-up to
// put back what a crashed run left.

#include "link/core/EnteredRecord.h"
#include "record/core/ReadingsLog.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

struct Context;
class Reception;

class RunLog : public QObject {
    Q_OBJECT
public:
    RunLog(Context &context, Reception &reception);
    ~RunLog() override;

    // Once the main window shows: asks about each crashed run that left readings.
    void offerRecovery();
    // Exit: the log is closed and its mark removed, so the next start asks nothing.
    void endRun();

    // Off only for the benchmark's figure without the log.
    void setLogging(bool on);

private:
    void onRecordEntered(const link::EnteredRecord &record);
    void serviceLog();
    void schedule();
    void reportFailures();

    Context &m_context;
    Reception &m_reception;
    QElapsedTimer m_clock;
    record::ReadingsLog m_log;
    QTimer m_timer;
    qint64 m_timerDue = 0; // on m_clock
    bool m_reportPending = false;
    bool m_portClosed = false; // since the last record: a failed log is tried again at the next
};
