#include "link/PortControl.h"

#include "forms/Context.h"
#include "forms/Form1.h"
#include "forms/Forms.h"
#include "forms/OptionDialog.h"
#include "platform/core/PortName.h"
#include "platform/core/PortSettings.h"
#include "platform/SerialComm.h"
#include "platform/UserInteraction.h"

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
} // namespace

PortControl::PortControl(Context &context) : m_context(context), m_form(context.forms.form1())
{
    connect(m_form.test, &QPushButton::clicked, this, &PortControl::test_Click);
    connect(m_form.mnuCntrol, &QAction::triggered, this, &PortControl::mnuCntrol_Click);
    connect(&context.forms, &Forms::Form2_Created, this, [this](Form2 &dialog) {
        Form2_Load(dialog);
        connect(dialog.btnSet, &QPushButton::clicked, this, &PortControl::btnSet_Click);
    });
}

void PortControl::test_Click()
{
    SerialComm &comm = *m_form.Comm1;
    if (comm.portOpen()) {
        comm.setPortOpen(false);
        m_form.test->setText(StartCaption);
        return;
    }
    try {
        comm.setPortOpen(true);
    } catch (const CommError &error) {
        showPortProblem(m_context, &m_form, openFailureText(error));
        return;
    }
    m_form.test->setText(CommunicatingCaption);
}

void PortControl::mnuCntrol_Click()
{
    if (!m_form.Comm1->portOpen())
        m_context.ui.showModal(&m_context.forms.form2());
}

void PortControl::Form2_Load(Form2 &dialog)
{
    dialog.cmbBorate->setCurrentText(m_form.Comm1->settings());
    dialog.cmbCom->setCurrentText(m_form.Comm1->commPort());
}

void PortControl::btnSet_Click()
{
    Form2 &dialog = m_context.forms.form2();
    const QString settings = dialog.cmbBorate->currentText();
    const QString port = dialog.cmbCom->currentText();
    // Both are checked before either is applied, so a refusal leaves the port as it was.
    if (!parsePortSettings(settings)) {
        showPortProblem(m_context, &dialog,
                        QStringLiteral("\"%1\" is not a port settings text such as 9600,n,8,1: speed, parity n, e, o, "
                                       "m or s, data bits 5 to 8, stop bits 1 or 2.")
                            .arg(settings));
        return;
    }
    if (!devicePathForPort(port)) {
        showPortProblem(m_context, &dialog,
                        QStringLiteral("\"%1\" is not a port number or a device path under /dev/.").arg(port));
        return;
    }
    m_form.Comm1->setSettings(settings);
    m_form.Comm1->setCommPort(port);
    dialog.hide();
}

void PortControl::reportPortFailure(Context &context, const CommError &failure)
{
    Form1 &form = context.forms.form1();
    form.test->setText(StartCaption);
    // What the system says after a read fails is often a stale, misleading text, so it is left out.
    showPortProblem(context, &form,
                    QStringLiteral("The connection to %1 was lost: the device was unplugged or cannot be read. "
                                   "The port is closed.")
                        .arg(failure.device));
}

void PortControl::showPortProblem(Context &context, QWidget *parent, const QString &text)
{
    context.ui.messageBox(parent, text, QStringLiteral("Communication"), MessageIcon::Warning, MessageButtons::Ok);
}
