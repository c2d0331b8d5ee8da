/*
 * Adds publishing of the readings logs to the main window. A Publishing item in the Communication
 * menu opens the settings dialog, and a status label joins the status bar at the first status. A
 * PublisherThread exists only while the settings are on and a port has opened. portOpened makes it
 * for the current port name, apply changes or drops it after the dialog, and recordLogged tells it
 * about new log rows. Its status and errors come back through showStatus and reportError.
 */
#include "app/PublishingWiring.h"

#include "forms/Context.h"
#include "forms/Form1.h"
#include "forms/Forms.h"
#include "link/core/Acquisition.h"
#include "platform/UserInteraction.h"
#include "platform/core/SerialComm.h"
#include "publish/PublishingDialog.h"
#include "publish/core/PublisherThread.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QSysInfo>

PublishingWiring::PublishingWiring(Context &context, SettingsStore &store, Acquisition &acquisition,
                                   const QString &logFolder)
    : m_context(context), m_store(store), m_acquisition(acquisition), m_logFolder(logFolder),
      m_settings(publish::readPublishSettings(store))
{
    Form1 &form = m_context.forms.form1();
    form.mnuComm->addSeparator();
    m_action = form.mnuComm->addAction(QStringLiteral("Publishing..."));
    m_action->setObjectName(QStringLiteral("mnuPublishing"));
    connect(m_action, &QAction::triggered, this, &PublishingWiring::configure);

    m_status = new QLabel(&form);
    m_status->setObjectName(QStringLiteral("publishingStatus"));
    m_status->hide(); // into the status line at the first status: the window keeps its layout while publishing is off

    // Every opening of the port, including a reopening, goes through portOpened.
    connect(&m_acquisition, &Acquisition::opened, this, &PublishingWiring::portOpened);
}

PublishingWiring::~PublishingWiring() = default;

void PublishingWiring::recordLogged()
{
    if (m_publisher)
        m_publisher->rowsLogged();
}

QString PublishingWiring::portName() const
{
    const SerialComm &port = m_acquisition.port();
    const QString name = QFileInfo(port.devicePath()).fileName();
    // A device path such as /dev/ttyUSB0 gives ttyUSB0. An empty file name falls back to the
    // configured port name.
    return name.isEmpty() ? port.commPort() : name;
}

void PublishingWiring::portOpened()
{
    if (!m_settings.isOn())
        return;
    // Another port publishes under its own prefix and client id.
    if (m_publisher && m_publisherPort != portName()) {
        // The old publisher is stopped before it is dropped, and a new one is made below under the
        // new port's name.
        m_publisher->stop();
        m_publisher.reset();
    }
    if (!m_publisher) {
        m_publisherPort = portName();
        m_publisher = std::make_unique<publish::PublisherThread>(m_settings, m_logFolder, QSysInfo::machineHostName(),
                                                           m_publisherPort);
        connect(m_publisher.get(), &publish::PublisherThread::statusChanged, this, &PublishingWiring::showStatus);
        connect(m_publisher.get(), &publish::PublisherThread::error, this, &PublishingWiring::reportError);
    }
    // Also the next try after a refusal.
    m_publisher->start();
}

void PublishingWiring::apply(const publish::PublishSettings &settings)
{
    m_settings = settings;
    if (!settings.isOn()) {
        // Switching off stops and drops the publisher and hides its status until a new one
        // reports.
        if (m_publisher)
            m_publisher->stop();
        m_publisher.reset();
        m_status->hide();
        return;
    }
    if (m_publisher)
        m_publisher->setSettings(settings);
    else if (m_acquisition.port().portOpen())
        portOpened();
}

void PublishingWiring::configure()
{
    Form1 &form = m_context.forms.form1();
    const QString prefix = publish::defaultTopicPrefix(QSysInfo::machineHostName(), portName());
    auto *dialog = new PublishingDialog(m_settings, prefix, &form);
    // The dialog deletes itself on close. On OK, the chosen settings are first stored and then
    // applied.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const publish::PublishSettings chosen = dialog->settings();
        publish::storePublishSettings(m_store, chosen);
        apply(chosen);
    });
    m_context.ui.showModal(dialog);
}

void PublishingWiring::showStatus(bool connected, qint64 waitingRows)
{
    m_status->setText(QStringLiteral("Published: %1, %2 rows waiting")
                          .arg(connected ? QStringLiteral("connected") : QStringLiteral("not connected"))
                          .arg(waitingRows));
    QStatusBar *line = m_context.forms.form1().statusBar();
    // addPermanentWidget makes the status bar the label's parent, so the label is added only at
    // the first status. After that only its text changes, for example "Published: connected, 3
    // rows waiting".
    if (m_status->parentWidget() != line)
        line->addPermanentWidget(m_status);
    m_status->show();
}

void PublishingWiring::reportError(const QString &message)
{
    // Posted: readings go on while it is shown.
    m_context.ui.postMessage(&m_context.forms.form1(), message, QStringLiteral("Publishing"), MessageIcon::Warning);
}
