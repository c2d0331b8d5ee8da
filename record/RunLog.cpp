#include "record/RunLog.h"

#include "forms/Context.h"
#include "forms/Form1.h"
#include "forms/Forms.h"
#include "link/LineFeed.h"
#include "link/Reception.h"
#include "platform/core/SerialComm.h"
#include "platform/UserInteraction.h"
#include "record/core/Recovery.h"
#include "sheet/SheetGrid.h"

#include <QLineEdit>
#include <QPushButton>

RunLog::RunLog(Context &context, Reception &reception)
    : m_context(context), m_reception(reception),
      m_log(record::logFolder(), QDateTime::currentDateTime(), record::LogWriter::Mode::OwnThread,
            [this] { return m_clock.elapsed(); })
{
    m_clock.start();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &RunLog::serviceLog);
    setLogging(true);
    // Connected after the port's own handlers, so the port is open or closed by now.
    Form1 &form = context.forms.form1();
    connect(form.test, &QPushButton::clicked, this, [this, &form] {
        if (!form.Comm1->portOpen())
            m_portClosed = true;
    });
    connect(form.Comm1, &SerialComm::OnComm, this, [this, &form] {
        if (form.Comm1->commEvent() == SerialComm::comEvPortFailed)
            m_portClosed = true;
    });
}

// Torn down without Exit only in tests and the benchmark: an orderly end all the same.
RunLog::~RunLog()
{
    endRun();
}

void RunLog::setLogging(bool on)
{
    if (on)
        connect(&m_reception, &Reception::recordEntered, this, &RunLog::onRecordEntered, Qt::UniqueConnection);
    else
        disconnect(&m_reception, &Reception::recordEntered, this, &RunLog::onRecordEntered);
}

void RunLog::onRecordEntered(const link::EnteredRecord &record)
{
    // Records come only while the port is open: the first since it was closed
    // comes from a new opening, by the button or by a reopening after a replug.
    if (m_portClosed) {
        m_portClosed = false;
        m_log.writer().retry();
    }
    m_log.append(record);
    // A record may bring the due nearer, or move it on by doing what was due:
    // the timer follows, so that it wakes the program only for what is left.
    const auto due = m_log.msUntilDue();
    if (!due || !m_timer.isActive() || m_clock.elapsed() + *due != m_timerDue)
        schedule();
}

void RunLog::schedule()
{
    if (const auto due = m_log.msUntilDue()) {
        m_timerDue = m_clock.elapsed() + *due;
        m_timer.start(int(*due));
    } else {
        m_timer.stop();
    }
}

void RunLog::serviceLog()
{
    m_log.service();
    schedule();
    reportFailures();
}

void RunLog::reportFailures()
{
    const auto failure = m_log.writer().takeFailure();
    if (!failure || m_reportPending)
        return;
    // Shown from the event loop, not from inside reception or this timer, so both go on meanwhile.
    m_reportPending = true;
    QTimer::singleShot(0, this, [this, failure] {
        m_context.ui.messageBox(&m_context.forms.form1(),
                                QStringLiteral("The readings log cannot be written in %1: %2. Readings go on into "
                                               "the sheet; the log is tried again when the port is next opened.")
                                    .arg(failure->folder, failure->reason),
                                QStringLiteral("Readings log"), MessageIcon::Warning, MessageButtons::Ok);
        m_reportPending = false;
    });
}

void RunLog::endRun()
{
    m_timer.stop();
    m_log.finish();
}

void RunLog::offerRecovery()
{
    Form1 &form = m_context.forms.form1();
    for (const auto &crashed : record::CrashedRun::find(record::logFolder())) {
        const auto run = record::readLog(crashed->logPath());
        if (!run)
            continue; // offered again once it can be read
        if (run->readings == 0) {
            crashed->settle();
            continue;
        }
        const MessageAnswer answer =
            m_context.ui.messageBox(&form, record::recoveryQuestion(*run, crashed->logPath()),
                                    QStringLiteral("Recovery"), MessageIcon::Information, MessageButtons::YesNo);
        crashed->settle();
        if (answer != MessageAnswer::Yes)
            continue;
        sheet::SheetCells &cells = form.MSFlexGrid1->cells();
        for (auto cell = run->cells.cbegin(); cell != run->cells.cend(); ++cell) {
            cells.setRow(int(cell.key() / 1000));
            cells.setCol(int(cell.key() % 1000));
            cells.setText(cell.value());
        }
        form.Text3->setText(run->lastCounter);
        cells.setRow(run->lastRow);
        cells.setCol(run->lastCol);
        LineFeed::advanceCell(m_context);
    }
}
