/*
 * Drives the port from the main window and checks the Communication dialog's settings before
 * storing them. The test button gives up a wait for a lost device, closes an open port, or opens a
 * closed one. The dialog's settings text and device are checked before anything is stored. The
 * reading model's lost, reopened and opened signals keep the button caption and a non-blocking
 * "connection lost" notice in step. The dialog's reconnect box is bound both ways to the model's
 * reopen option, so the choice in force at a loss is the one the box shows.
 */
#include "link/PortControl.h"

#include "forms/Context.h"
#include "forms/Form1.h"
#include "forms/Forms.h"
#include "forms/OptionDialog.h"
#include "link/core/Acquisition.h"
#include "options/core/OptionStore.h"
#include "platform/core/PortName.h"
#include "platform/core/PortProblemText.h"
#include "platform/core/PortSettings.h"
#include "platform/core/TextForms.h"
#include "platform/core/SerialComm.h"
#include "platform/UserInteraction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <algorithm>

// The model's watch alarm uses its own constant; this makes the build fail if the two drift apart.
static_assert(PortControl::WatchIntervalMs == Acquisition::WatchIntervalMs, "one watch interval");

const QString PortControl::StartCaption = QStringLiteral("Communication Start");
const QString PortControl::CommunicatingCaption = QStringLiteral("Now Communicating");

namespace {
// The second line of a port message: the device, where its name leads, and why.
QString deviceLine(const CommError &error)
{
    // Example: device /dev/ttyUSB0 with target ttyUSB1 and reason "no such file" gives
    // "/dev/ttyUSB0 (ttyUSB1): no such file."; with an empty reason the line ends with a period
    // after the device.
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

PortControl::PortControl(Context &context, Acquisition &acquisition)
    : m_context(context), m_form(context.forms.form1()), m_acquisition(acquisition)
{
    connect(m_form.test, &QPushButton::clicked, this, &PortControl::test_Click);
    connect(m_form.mnuCntrol, &QAction::triggered, this, &PortControl::mnuCntrol_Click);
    // Wired at construction, so the caption and the notice follow a loss even before the dialog
    // has been created.
    connect(&acquisition, &Acquisition::lost, this, &PortControl::reportPortFailure);
    connect(&acquisition, &Acquisition::reopened, this,
            [this] { m_form.test->setText(CommunicatingCaption); });
    // Its news is stale once the port is open again, by hand or by itself; the status line says so.
    connect(&acquisition, &Acquisition::opened, this, &PortControl::closeLostNotice);
    context.forms.whenCreated(this, [this](Form2 &dialog) {
        Form2_Load(dialog);
        connect(dialog.btnSet, &QPushButton::clicked, this, &PortControl::btnSet_Click);
        connect(&dialog, &Form2::cancelled, this, &PortControl::Form2_Cancel);
        // Whether a lost port is reopened is what the check box shows at the loss.
        connect(dialog.chkReconnect, &QCheckBox::toggled, this,
                [this, &dialog] { m_acquisition.setReopenWhenDeviceReturns(dialog.chkReconnect->isChecked()); });
        connect(&m_acquisition, &Acquisition::reopenWhenDeviceReturnsChanged, dialog.chkReconnect,
                &QCheckBox::setChecked);
        // Pushes the box's state, loaded from the stored Reconnect option by Form2_Load, into the
        // model when the dialog is created.
        m_acquisition.setReopenWhenDeviceReturns(dialog.chkReconnect->isChecked());
    });
}

void PortControl::test_Click()
{
    // Giving up the wait comes first and leaves the port closed; only otherwise does the button
    // close an open port or open a closed one.
    if (m_acquisition.waitingForDevice()) {
        m_acquisition.stopWaiting();
        return;
    }
    if (m_acquisition.isOpen()) {
        m_acquisition.close();
        m_form.test->setText(StartCaption);
        return;
    }
    try {
        // On a CommError the caption stays as it was and the operator is shown why.
        m_acquisition.open();
    } catch (const CommError &error) {
        showPortProblem(&m_form, withDeviceLine(openFailureText(error), error));
        return;
    }
    m_form.test->setText(CommunicatingCaption);
}

void PortControl::mnuCntrol_Click()
{
    // Settings change only while the port is closed, so the menu does nothing while it is open.
    if (m_form.Comm1->portOpen())
        return;
    // The operator takes the port in hand.
    m_acquisition.stopWaiting();
    Form2 &dialog = m_context.forms.form2();
    // The port choices are rebuilt at each opening, so devices plugged in since the last opening
    // are listed.
    dialog.setPortChoices(portChoices(m_form.Comm1->devices()));
    dialog.setInstrumentChoices(m_instrumentNames, m_context.options.read(Option::Instrument));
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
    // No value means the text is neither a port number nor a device path.
    const auto path = devicePathForPort(port);
    if (!path) {
        showPortProblem(&dialog,
                        QStringLiteral("\"%1\" is not a port number or the path of a device.").arg(port));
        return;
    }
    const PortDevice device = checkPortDevice(*path);
    if (device.kind == PortDevice::Kind::Absent) {
        // An adapter to be plugged in later, or a name that appears with it.
        const CommError error(CommError::Kind::NotFound, *path, device.reason,
                              device.target != *path ? device.target : QString());
        const MessageAnswer keep = m_context.ui.messageBox(
            &dialog, withDeviceLine(QStringLiteral("The device is not there now. Keep it?"), error),
            QStringLiteral("Communication"), MessageIcon::Warning, MessageButtons::YesNo);
        // Any answer but Yes leaves the dialog open with nothing applied.
        if (keep != MessageAnswer::Yes)
            return;
    } else if (device.kind != PortDevice::Kind::Terminal) {
        const CommError error(device.kind == PortDevice::Kind::Absent ? CommError::Kind::NotFound
                                                                      : CommError::Kind::Unsupported,
                              *path, device.reason, device.target != *path ? device.target : QString());
        showPortProblem(&dialog, withDeviceLine(openFailureText(error), error));
        return;
    }
    // Reached only for a terminal device, or an absent one the operator chose to keep.
    m_form.Comm1->setSettings(settings);
    m_form.Comm1->setCommPort(port);
    m_context.options.write(Option::Reconnect, textforms::truthWord(dialog.chkReconnect->isChecked()));
    // Stored now too, not only at exit, so a run that crashes keeps the operator's port.
    m_context.options.write(Option::Bourate, settings);
    m_context.options.write(Option::Comport, port);
    // With no instruments listed, the instrument option is left alone and no signal goes out.
    if (dialog.cmbInstrument->count() > 0) {
        // Stored when changed: an operator who leaves the choice as it was stores nothing new.
        const QString stored = m_context.options.read(Option::Instrument);
        // A stored name missing from the list makes indexOf give -1, which is clamped to 0, so the
        // first name counts as in use. Example: list [fixed, A] and stored "B" give inUse "fixed";
        // leaving "fixed" chosen writes nothing.
        const QString inUse = m_instrumentNames.value(std::max<qsizetype>(0, m_instrumentNames.indexOf(stored)));
        if (dialog.instrumentChosen() != inUse)
            m_context.options.write(Option::Instrument, dialog.instrumentChosen());
        emit instrumentChosen(dialog.instrumentChosen());
    }
    dialog.hide();
}

void PortControl::Form2_Cancel()
{
    Form2 &dialog = m_context.forms.form2();
    Form2_Load(dialog); // the next opening shows what is in use
    dialog.hide();
}

void PortControl::reportPortFailure(const CommError &failure)
{
    // The model emits closed before lost, so the port is closed by now and the button offers to
    // start again.
    m_form.test->setText(StartCaption);
    QString text = QStringLiteral("The connection to %1 was lost: the device was unplugged or cannot be read. "
                                  "The port is closed.")
                       .arg(failure.device);
    // The model starts its watch before emitting lost, so this is true whenever reopening is on.
    if (m_acquisition.waitingForDevice()) {
        text += QStringLiteral(" It will be reopened when the device comes back; press %1 to stop waiting.")
                    .arg(StartCaption);
    }
    // Not waited on: the port is watched, readings go on and the menus answer while the box is up.
    closeLostNotice();
    // An earlier notice is closed first, so at most one lost box is up; its id is kept so that an
    // opening can close it.
    m_lostNotice = m_context.ui.showNotice(&m_form, withDeviceLine(text, failure), QStringLiteral("Communication"),
                                           MessageIcon::Warning);
}

void PortControl::closeLostNotice()
{
    // Zero means no notice is up; it is reset after closing, so a second call does nothing.
    if (m_lostNotice == 0)
        return;
    m_context.ui.closeNotice(m_lostNotice);
    m_lostNotice = 0;
}

void PortControl::showPortProblem(QWidget *parent, const QString &text)
{
    m_context.ui.messageBox(parent, text, QStringLiteral("Communication"), MessageIcon::Warning, MessageButtons::Ok);
}

bool PortControl::waitingForDevice() const
{
    return m_acquisition.waitingForDevice();
}
