#include "link/PortControl.h"

#include "forms/Context.h"
#include "forms/Form1.h"
#include "forms/Forms.h"
#include "forms/OptionDialog.h"
#include "options/core/OptionStore.h"
#include "platform/core/PortName.h"
#include "platform/core/PortSettings.h"
#include "platform/core/TextForms.h"
#include "platform/core/SerialComm.h"
#include "platform/UserInteraction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

const QString PortControl::StartCaption = QStringLiteral("Communication Start");
const QString PortControl::CommunicatingCaption = QStringLiteral("Now Communicating");

namespace {
QString openFailureText(const CommError &error)
{
    switch (error.kind) {
    case CommError::Kind::NotFound: return QStringLiteral("Cannot open %1: there is no such device.").arg(error.device);
    case CommError::Kind::PermissionDenied:
        return QStringLiteral("Cannot open %1: permission denied. The user must be in the dialout group.")
            .arg(error.device);
    case CommError::Kind::Busy:
        return QStringLiteral("Cannot open %1: it is in use by another program.").arg(error.device);
    case CommError::Kind::Unsupported:
        return QStringLiteral("Cannot open %1: it is not a serial port.").arg(error.device);
    default: return QStringLiteral("Cannot open %1: %2.").arg(error.device, error.reason);
    }
}

// The second line of a port message: the device, where its name leads, and why.
QString deviceLine(const CommError &error)
{
    QString device = error.device;
    if (!error.target.isEmpty())
        device += QStringLiteral(" (%1)").arg(error.target);
    if (error.reason.isEmpty())
        return device + QLatin1Char('.');
    return QStringLiteral("%1: %2.").arg(device, error.reason);
}

QString withDeviceLine(const QString &text, const CommError &error)
{
    return text + QLatin1Char('\n') + deviceLine(error);
}
} // namespace

PortControl::PortControl(Context &context) : m_context(context), m_form(context.forms.form1())
{
    m_watch.setInterval(WatchIntervalMs);
    connect(&m_watch, &QTimer::timeout, this, &PortControl::lookForDevice);
    connect(m_form.test, &QPushButton::clicked, this, &PortControl::test_Click);
    connect(m_form.mnuCntrol, &QAction::triggered, this, &PortControl::mnuCntrol_Click);
    connect(m_form.Comm1, &SerialComm::OnComm, this, &PortControl::Comm1_OnComm);
    context.forms.whenCreated(this, [this](Form2 &dialog) {
        Form2_Load(dialog);
        connect(dialog.btnSet, &QPushButton::clicked, this, &PortControl::btnSet_Click);
    });
}

void PortControl::test_Click()
{
    SerialComm &comm = *m_form.Comm1;
    if (m_watch.isActive()) {
        m_watch.stop();
        return;
    }
    if (comm.portOpen()) {
        comm.setPortOpen(false);
        m_form.test->setText(StartCaption);
        return;
    }
    try {
        comm.setPortOpen(true);
    } catch (const CommError &error) {
        showPortProblem(&m_form, withDeviceLine(openFailureText(error), error));
        return;
    }
    m_form.test->setText(CommunicatingCaption);
}

void PortControl::mnuCntrol_Click()
{
    if (m_form.Comm1->portOpen())
        return;
    // The operator takes the port in hand.
    m_watch.stop();
    Form2 &dialog = m_context.forms.form2();
    dialog.setPortChoices(portChoices(m_form.Comm1->devices()));
    m_context.ui.showModal(&dialog);
}

void PortControl::Form2_Load(Form2 &dialog)
{
    dialog.cmbBorate->setCurrentText(m_form.Comm1->settings());
    dialog.cmbCom->setCurrentText(m_form.Comm1->commPort());
    dialog.chkReconnect->setChecked(*textforms::parseTruth(m_context.options.read(Option::Reconnect)));
}

void PortControl::btnSet_Click()
{
    Form2 &dialog = m_context.forms.form2();
    const QString settings = dialog.cmbBorate->currentText();
    const QString port = dialog.cmbCom->currentText();
    // Everything is checked before anything is applied, so a refusal leaves the port as it was.
    if (!parsePortSettings(settings)) {
        showPortProblem(&dialog,
                        QStringLiteral("\"%1\" is not a port settings text such as 9600,n,8,1: speed, parity n, e, o, "
                                       "m or s, data bits 5 to 8, stop bits 1 or 2.")
                            .arg(settings));
        return;
    }
    const auto path = devicePathForPort(port);
    if (!path) {
        showPortProblem(&dialog,
                        QStringLiteral("\"%1\" is not a port number or the path of a device.").arg(port));
        return;
    }
    const PortDevice device = checkPortDevice(*path);
    if (device.kind != PortDevice::Kind::Terminal) {
        const CommError error(device.kind == PortDevice::Kind::Absent ? CommError::Kind::NotFound
                                                                      : CommError::Kind::Unsupported,
                              *path, device.reason, device.target != *path ? device.target : QString());
        showPortProblem(&dialog, withDeviceLine(openFailureText(error), error));
        return;
    }
    m_form.Comm1->setSettings(settings);
    m_form.Comm1->setCommPort(port);
    m_context.options.write(Option::Reconnect, textforms::truthWord(dialog.chkReconnect->isChecked()));
    dialog.hide();
}

void PortControl::Comm1_OnComm()
{
    SerialComm &comm = *m_form.Comm1;
    if (comm.commEvent() == SerialComm::comEvPortFailed)
        reportPortFailure(*comm.failure());
}

void PortControl::reportPortFailure(const CommError &failure)
{
    m_form.test->setText(StartCaption);
    QString text = QStringLiteral("The connection to %1 was lost: the device was unplugged or cannot be read. "
                                  "The port is closed.")
                       .arg(failure.device);
    if (m_context.forms.form2().chkReconnect->isChecked()) {
        m_watch.start();
        text += QStringLiteral(" It will be reopened when the device comes back; press %1 to stop waiting.")
                    .arg(StartCaption);
    }
    // Posted, not waited on: the port is watched and readings go on while the box is up.
    m_context.ui.postMessage(&m_form, withDeviceLine(text, failure), QStringLiteral("Communication"),
                             MessageIcon::Warning);
}

void PortControl::lookForDevice()
{
    SerialComm &comm = *m_form.Comm1;
    if (!comm.deviceReturned())
        return;
    try {
        comm.setPortOpen(true);
    } catch (const CommError &) {
        return; // not ready yet (rights are often set a moment after the device appears)
    }
    m_watch.stop();
    m_form.test->setText(CommunicatingCaption);
}

void PortControl::showPortProblem(QWidget *parent, const QString &text)
{
    m_context.ui.messageBox(parent, text, QStringLiteral("Communication"), MessageIcon::Warning, MessageButtons::Ok);
}
