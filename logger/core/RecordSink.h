#pragma once
// Where a headless run's records go: the readings log, kept by the same
// policy as the window's (handed over within 50 ms, on disk within a second),
// and, when asked, standard output, one row per record as soon as it is entered.

#include "link/core/EnteredRecord.h"
#include "platform/core/Clock.h"
#include "record/core/LogFormat.h"
#include "record/core/LogService.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>
#include <memory>

namespace logger {

class RecordSink {
public:
    // printFd: where the rows are printed too, or -1. say: a line for standard error.
    RecordSink(const QString &logFolder, timing::Clock &clock, int printFd, std::function<void(const QString &)> say,
               record::LogWriter::Mode mode = record::LogWriter::Mode::OwnThread);
    ~RecordSink();

    void enter(const link::EnteredRecord &record);
    // The port was opened again: a log that failed is tried again at the next record.
    void portReopened();
    // Everything written and on disk, the log closed and its mark removed. Nothing is taken afterwards.
    void finish();

    // Empty until the first record made the log.
    QString logPath();

private:
    void reportFailure(const record::LogFailure &failure);
    void print(const link::EnteredRecord &record);

    record::LogService m_log; // the window's policy, on the clock given
    std::function<void(const QString &)> m_say;
    std::unique_ptr<QFile> m_print; // while rows are printed
    record::TimeText m_printTime;
    QByteArray m_printed;
    bool m_finished = false;
};

} // namespace logger
