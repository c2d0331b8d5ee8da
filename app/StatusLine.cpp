/*
 * Builds four permanent status-bar widgets in the constructor and keeps them current from
 * Acquisition's signals and from countRecord calls made by its owner. The port label follows the
 * opened and closed signals and the pair around waiting for the device, while reopened goes to the
 * bar's passing message instead. Readings and ERR rows are kept as two running totals shown in one
 * label. The log button is filled by calling the logPath callback, so it stays hidden until that
 * callback returns a path, and a click opens the folder holding that path through UserInteraction.
 */
#include "app/StatusLine.h"

#include "link/core/Acquisition.h"
#include "platform/Twips.h"
#include "platform/UserInteraction.h"
#include "platform/core/SerialComm.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QToolButton>

StatusLine::StatusLine(QMainWindow &window, Acquisition &acquisition, UserInteraction &ui,
                       std::function<QString()> logPath)
    : QObject(&window), m_window(window), m_acquisition(acquisition), m_ui(ui), m_logPath(std::move(logPath)),
      m_port(new QLabel), m_counts(new QLabel), m_last(new QLabel), m_log(new QToolButton)
{
    m_port->setObjectName(QStringLiteral("statusPort"));
    m_counts->setObjectName(QStringLiteral("statusCounts"));
    m_last->setObjectName(QStringLiteral("statusLastReading"));
    m_log->setObjectName(QStringLiteral("statusLog"));
    m_log->setAutoRaise(true);
    m_log->setToolTip(QStringLiteral("Opens the folder of this run's readings log."));
    QStatusBar *bar = window.statusBar();
    // addPermanentWidget keeps these on the bar's right side in this order, which leaves the left
    // side free for the passing messages that announce shows.
    for (QWidget *part : {static_cast<QWidget *>(m_port), static_cast<QWidget *>(m_counts),
                          static_cast<QWidget *>(m_last), static_cast<QWidget *>(m_log)})
        bar->addPermanentWidget(part);
    // The bar comes under the sheet's client area, not out of it: the window grows by the
    // bar's height, which stays put when the log's button shows up later.
    bar->setFixedHeight(twips::toPixels(BarHeightTwips));
    window.resize(window.width(), window.height() + bar->height());
    connect(m_log, &QToolButton::clicked, this, &StatusLine::openLogFolder);

    // The device path is read again each time a signal arrives rather than captured once, so the
    // label shows whatever path the port has at that moment.
    const auto device = [this] { return m_acquisition.port().devicePath(); };
    connect(&acquisition, &Acquisition::opened, this,
            [this, device] { showPort(QStringLiteral("Port open: %1").arg(device())); });
    connect(&acquisition, &Acquisition::closed, this, [this] { showPort(QStringLiteral("Port closed")); });
    connect(&acquisition, &Acquisition::waitingForDeviceBegins, this,
            [this, device] { showPort(QStringLiteral("Waiting for %1 to return").arg(device())); });
    // Only a closed port changes the label here; an open one keeps the text the other signals last
    // set.
    connect(&acquisition, &Acquisition::waitingForDeviceEnds, this, [this] {
        if (!m_acquisition.isOpen())
            showPort(QStringLiteral("Port closed"));
    });
    connect(&acquisition, &Acquisition::reopened, this,
            [this, device] { announce(QStringLiteral("%1 is back; readings go on.").arg(device())); });
    // The signals only report changes, so the state at construction is read directly to fill the
    // labels.
    showPort(acquisition.isOpen() ? QStringLiteral("Port open: %1").arg(device()) : QStringLiteral("Port closed"));
    m_last->setText(QStringLiteral("No reading yet"));
    showCounts();
    showLog();
}

void StatusLine::countRecord(const link::EnteredRecord &record)
{
    // The conditional picks which counter to increment: any record that is not a reading counts as
    // an ERR row.
    ++(record.isReading() ? m_readings : m_errors);
    // The time comes from the record's own timestamp, shown in local time as hours, minutes and
    // seconds, not from the moment it was counted.
    m_last->setText(QStringLiteral("Last reading %1")
                        .arg(QDateTime::fromMSecsSinceEpoch(record.msecsSinceEpoch).toString(QStringLiteral("HH:mm:ss"))));
    showCounts();
    // While the log has no name yet the button text is empty, so each record tries showLog again;
    // once a name is shown, the lookup stops.
    if (m_log->text().isEmpty())
        showLog();
}

void StatusLine::announce(const QString &text)
{
    // The 10'000 ms timeout clears the message after ten seconds, or sooner if another message
    // replaces it.
    m_window.statusBar()->showMessage(text, 10'000);
}

QString StatusLine::portText() const { return m_port->text(); }
QString StatusLine::countsText() const { return m_counts->text(); }
QString StatusLine::lastReadingText() const { return m_last->text(); }
QString StatusLine::logText() const { return m_log->text(); }

void StatusLine::showPort(const QString &text)
{
    m_port->setText(text);
}

void StatusLine::showCounts()
{
    m_counts->setText(QStringLiteral("%1 readings, %2 ERR").arg(m_readings).arg(m_errors));
}

void StatusLine::showLog()
{
    const QString path = m_logPath();
    // Only the file name is shown, so a path such as /tmp/run/readings.log becomes 'Log:
    // readings.log'; an empty path clears the text and hides the button.
    m_log->setText(path.isEmpty() ? QString() : QStringLiteral("Log: %1").arg(QFileInfo(path).fileName()));
    m_log->setVisible(!path.isEmpty());
}

void StatusLine::openLogFolder()
{
    // The path is asked for again at click time, because the button text holds only the file name
    // and not its folder.
    const QString path = m_logPath();
    if (!path.isEmpty())
        m_ui.openFolder(QFileInfo(path).absolutePath());
}
