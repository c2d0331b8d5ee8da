/*
 * Connects the instrument profiles to the program. It loads the profile catalogue, lists its names
 * in the Communication dialog, and makes one InstrumentSession. That session applies the chosen
 * profile, writes its queries to Comm1, sends log-only rows to the run log and reports when the
 * instrument goes silent. choose is the one place a profile gets applied, both at start and at the
 * dialog's choice. The two silence handlers share one status label.
 */
#include "app/InstrumentWiring.h"

#include "forms/Context.h"
#include "forms/Form1.h"
#include "forms/Forms.h"
#include "link/PortControl.h"
#include "link/core/Acquisition.h"
#include "link/core/InstrumentProfile.h"
#include "link/core/InstrumentSession.h"
#include "options/core/OptionStore.h"
#include "platform/UserInteraction.h"
#include "platform/core/Clock.h"
#include "platform/core/SerialComm.h"
#include "record/RunLog.h"

#include <QLabel>
#include <QStatusBar>

struct InstrumentWiring::Parts {
    link::ProfileCatalogue catalogue;
    std::unique_ptr<link::InstrumentSession> session;
};

const QString InstrumentWiring::NotAnsweringText = QStringLiteral("The instrument does not answer.");

InstrumentWiring::InstrumentWiring(Context &context, Acquisition &acquisition, PortControl &portControl,
                                   RunLog &runLog)
    : m_context(context), m_parts(std::make_unique<Parts>())
{
    m_parts->catalogue = link::ProfileCatalogue::load(link::profileFolders());
    SerialComm *port = context.forms.form1().Comm1;
    // The session's query writer keeps the Comm1 pointer read here and sends each query straight
    // to that port's output.
    m_parts->session = std::make_unique<link::InstrumentSession>(
        acquisition, timing::systemClock(), [port](const QByteArray &query) { port->output(query); });
    portControl.setInstrumentNames(m_parts->catalogue.names());
    connect(&portControl, &PortControl::instrumentChosen, this, &InstrumentWiring::choose);
    connect(m_parts->session.get(), &link::InstrumentSession::logOnly, &runLog, &RunLog::append);
    connect(m_parts->session.get(), &link::InstrumentSession::notAnswering, this, [this] {
        // Made at the first need: until then the window's layout stays as it is.
        if (!m_status) {
            Form1 &window = m_context.forms.form1();
            m_status = new QLabel(&window);
            m_status->setObjectName(QStringLiteral("instrumentStatus"));
            window.statusBar()->addPermanentWidget(m_status);
        }
        m_status->setText(NotAnsweringText);
        m_status->show();
    });
    connect(m_parts->session.get(), &link::InstrumentSession::answeringAgain, this, [this] {
        // If answering resumes before there was ever a silence, there is no label and nothing to
        // clear.
        if (!m_status)
            return;
        // The label is cleared as well as hidden, so the next silence shows only fresh text.
        m_status->clear();
        m_status->hide();
    });
}

InstrumentWiring::~InstrumentWiring() = default;

void InstrumentWiring::start()
{
    // The stored choice is applied first, whether or not any profile failed to load. When there
    // are no problems, no message is shown.
    choose(m_context.options.read(Option::Instrument));
    if (m_parts->catalogue.problems().isEmpty())
        return;
    QStringList lines;
    for (const link::ProfileProblem &problem : m_parts->catalogue.problems())
        lines << problem.text();
    m_context.ui.postMessage(&m_context.forms.form1(),
                             QStringLiteral("These instrument profiles could not be read and are not listed:\n")
                                 + lines.join(QLatin1Char('\n')),
                             QStringLiteral("Communication"), MessageIcon::Warning);
}

QString InstrumentWiring::profileName() const
{
    return m_parts->session->profile().name;
}

bool InstrumentWiring::profileAsks() const
{
    return m_parts->session->profile().asks();
}

void InstrumentWiring::choose(const QString &name)
{
    m_parts->session->use(m_parts->catalogue.byName(name));
}
