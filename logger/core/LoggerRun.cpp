/*
 * Builds one headless run by wiring a hidden sheet cursor, a serial port, the acquisition that
 * turns port input into records, a record sink and an instrument session, then reports their
 * events as lines through the say callback. The constructor only configures and connects. start()
 * opens the port, and finish() closes the port, then the sink, then the publisher, and does so
 * once. Records reach the sink by two paths: entered records from the acquisition and log-only
 * records from the session. A lost port either waits for the device to return or emits ended(1),
 * which the caller turns into finish() and an exit.
 */
#include "logger/core/LoggerRun.h"

#include "platform/core/PortProblemText.h"
#include "publish/core/PublisherThread.h"

#include <QFileInfo>
#include <QSysInfo>

namespace logger {

// Members are built in header order, so m_cells and m_port exist before m_acquisition takes them.
// The sink is given the member m_say, not the parameter say, because the parameter has already
// been moved from.
LoggerRun::LoggerRun(const LoggerOptions &options, const QString &logFolder, timing::Clock &clock, int printFd,
                     std::function<void(const QString &)> say, record::LogWriter::Mode logMode)
    : m_say(std::move(say)), m_acquisition(m_cells, m_port, clock), m_sink(logFolder, clock, printFd, m_say, logMode),
      m_session(m_acquisition, clock, [this](const QByteArray &query) { m_port.output(query); })
{
    // What the window's dialogs would hold, the cursor and the anchor on the sheet's first cell.
    m_cells.setRow(1);
    m_cells.setCol(1);
    m_port.setSettings(options.conditions);
    m_port.setCommPort(options.port);
    m_acquisition.setDecimalPeriod(options.decimalPeriod);
    m_acquisition.setDirection(options.lineFeed);
    // The count goes in as text, as a dialog field would hold it; the default 400 becomes "400".
    m_acquisition.setCountText(QString::number(options.count));
    m_acquisition.setReopenWhenDeviceReturns(options.reopen);
    m_session.use(options.instrument);

    connect(&m_acquisition, &Acquisition::recordEntered, this,
            [this](const link::EnteredRecord &record) { m_sink.enter(record); });
    // A missed reply and an unsettled reading: a row in the log, no cell.
    connect(&m_session, &link::InstrumentSession::logOnly, this,
            [this](const link::EnteredRecord &record) { m_sink.enter(record); });
    connect(&m_session, &link::InstrumentSession::notAnswering, this,
            [this] { m_say(QStringLiteral("The instrument does not answer.")); });
    connect(&m_session, &link::InstrumentSession::answeringAgain, this,
            [this] { m_say(QStringLiteral("The instrument answers again.")); });
    // An empty reason is reported as unplugged; a device /dev/ttyUSB0 lost with no reason gives
    // "The connection to /dev/ttyUSB0 was lost (unplugged)." With reopening on, the run goes on;
    // otherwise ended(1) makes the process exit with status 1.
    connect(&m_acquisition, &Acquisition::lost, this, [this](const CommError &failure) {
        const QString what = QStringLiteral("The connection to %1 was lost (%2).")
                                 .arg(failure.device, failure.reason.isEmpty() ? QStringLiteral("unplugged")
                                                                                : failure.reason);
        if (m_acquisition.reopenWhenDeviceReturns()) {
            m_say(what + QStringLiteral(" It will be reopened when the device comes back."));
            return;
        }
        m_say(what + QStringLiteral(" The run ends (--no-reopen)."));
        emit ended(1);
    });
    connect(&m_acquisition, &Acquisition::reopened, this, [this] {
        // The sink is told first, so a log that failed gets its next try at the next record.
        m_sink.portReopened();
        m_say(QStringLiteral("%1 is back and open again; readings go on into the same log.").arg(m_port.devicePath()));
    });
    connect(&m_acquisition, &Acquisition::sheetFull, this, [this] {
        m_say(QStringLiteral("The cursor reached the guard cell at row %1, column %2: later readings go there, as "
                             "in the window, until the line feed moves on.")
                  .arg(m_cells.row())
                  .arg(m_cells.col()));
    });
    // With publishing off, m_publisher stays null, which publisher() and finish() both allow for.
    if (options.publishing.isOn())
        startPublishing(options, logFolder);
}

void LoggerRun::startPublishing(const LoggerOptions &options, const QString &logFolder)
{
    // The publisher gets the host name and only the port's file name, so "/dev/ttyUSB0" becomes
    // "ttyUSB0".
    m_publisher = std::make_unique<publish::PublisherThread>(options.publishing, logFolder, QSysInfo::machineHostName(),
                                                       QFileInfo(options.port).fileName());
    connect(m_publisher.get(), &publish::PublisherThread::statusChanged, this, [this](bool connected, qint64 waiting) {
        m_say(QStringLiteral("Published: %1, %2 rows waiting.")
                  .arg(connected ? QStringLiteral("connected") : QStringLiteral("not connected"))
                  .arg(waiting));
    });
    connect(m_publisher.get(), &publish::PublisherThread::error, this, [this](const QString &message) { m_say(message); });
    // Only the acquisition's entered records reach the publisher; the session's log-only rows go
    // to the sink alone.
    connect(&m_acquisition, &Acquisition::recordEntered, m_publisher.get(), &publish::PublisherThread::rowsLogged);
    // Each opening is also the next try after a refusal.
    connect(&m_acquisition, &Acquisition::opened, m_publisher.get(), &publish::PublisherThread::start);
}

LoggerRun::~LoggerRun()
{
    // A run dropped without finish() still closes its port and log here. After an earlier
    // finish(), the m_finished flag makes this call do nothing.
    finish();
}

QString LoggerRun::start()
{
    // open() reports failure by throwing CommError. Turning it into text lets callers test for an
    // empty string instead of catching.
    try {
        m_acquisition.open();
    } catch (const CommError &error) {
        return openFailureText(error);
    }
    return {};
}

void LoggerRun::finish()
{
    // The stop handler, the ended handler and the destructor may all call this. The port is closed
    // first so that no record arrives while the sink is finishing.
    if (m_finished)
        return;
    m_finished = true;
    m_acquisition.close();
    m_sink.finish();
    if (m_publisher)
        m_publisher->stop();
}

} // namespace logger
