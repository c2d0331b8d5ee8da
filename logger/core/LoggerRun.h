#pragma once
// One headless run: the port, the reading's path into a sheet nobody sees,
// and its records into the readings log (and standard output when asked),
// with what happens to the port told in lines for standard error.

#include "link/core/Acquisition.h"
#include "link/core/InstrumentSession.h"
#include "logger/core/LoggerOptions.h"
#include "logger/core/RecordSink.h"
#include "platform/core/SerialComm.h"
#include "sheet/core/SheetCells.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace publish {
class PublisherThread;
}

namespace logger {

class LoggerRun : public QObject {
    Q_OBJECT
public:
    // printFd: where each record is printed too, or -1. say: a line for standard error.
    LoggerRun(const LoggerOptions &options, const QString &logFolder, timing::Clock &clock, int printFd,
              std::function<void(const QString &)> say,
              record::LogWriter::Mode logMode = record::LogWriter::Mode::OwnThread);
    ~LoggerRun() override;

    // Opens the port: an empty text, or the line saying why it cannot be opened.
    QString start();
    // Closes the port, then the log, complete and on disk, its mark removed.
    void finish();

    Acquisition &acquisition() { return m_acquisition; }
    RecordSink &sink() { return m_sink; }
    // nullptr unless publishing is on.
    publish::PublisherThread *publisher() { return m_publisher.get(); }

signals:
    // The port was lost and is not to be reopened: the run is over.
    void ended(int status);

private:
    std::function<void(const QString &)> m_say;
    sheet::SheetCells m_cells;
    SerialComm m_port;
    Acquisition m_acquisition;
    RecordSink m_sink;
    link::InstrumentSession m_session;
    bool m_finished = false;
    // Publishing, the logs its outbox.
    void startPublishing(const LoggerOptions &options, const QString &logFolder);
    std::unique_ptr<publish::PublisherThread> m_publisher;
};

} // namespace logger
