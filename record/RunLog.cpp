#include "record/RunLog.h"

#include "forms/Context.h"
#include "forms/Form1.h"
#include "forms/Forms.h"
#include "link/core/Acquisition.h"
#include "platform/core/Clock.h"
#include "platform/UserInteraction.h"
#include "record/core/CrashMark.h"
#include "record/core/Recovery.h"
#include "sheet/SheetGrid.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>

RunLog::RunLog(Context &context, Acquisition &acquisition)
    : m_context(context), m_acquisition(acquisition),
      m_service(record::logFolder(), QDateTime::currentDateTime(), record::LogWriter::Mode::OwnThread,
                timing::systemClock())
{
    connect(&m_service, &record::LogService::failed, this, &RunLog::reportFailure);
    connect(&m_service, &record::LogService::logCreated, this, &RunLog::logCreated);
    connect(&acquisition, &Acquisition::closed, &m_service, &record::LogService::portClosed);
}

// Torn down without Exit only in tests and the benchmark: an orderly end all the same.
RunLog::~RunLog()
{
    endRun();
}

void RunLog::append(const link::EnteredRecord &record)
{
    if (m_logging)
        m_service.append(record);
}

void RunLog::reportFailure(const record::LogFailure &failure)
{
    if (m_reportPending)
        return;
    // Shown from the event loop, not from inside reception or the log's alarm, so both go on meanwhile.
    m_reportPending = true;
    QTimer::singleShot(0, this, [this, failure] {
        m_context.ui.messageBox(&m_context.forms.form1(),
                                QStringLiteral("The readings log cannot be written in %1: %2. Readings go on into "
                                               "the sheet; the log is tried again when the port is next opened.")
                                    .arg(failure.folder, failure.reason),
                                QStringLiteral("Readings log"), MessageIcon::Warning, MessageButtons::Ok);
        m_reportPending = false;
    });
}

void RunLog::endRun()
{
    m_service.finish();
}

void RunLog::offerRecovery()
{
    Form1 &form = m_context.forms.form1();
    for (const auto &crashed : record::CrashMark::findDead(record::logFolder())) {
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
            cells.setRow(cell.key().row);
            cells.setCol(cell.key().col);
            cells.setText(cell.value());
        }
        form.Text3->setText(run->lastCounter);
        logRecovered(*run, crashed->logPath());
        cells.setRow(run->lastRow);
        cells.setCol(run->lastCol);
        m_acquisition.advance();
    }
}

// The cells put back go into this run's log too, so that a crash of this run
// brings them back with its own readings. Their received column says where
// they came from (a spreadsheet filters on it); the last cell of the crashed
// run is written last, so the cursor is put back where it stood.
void RunLog::logRecovered(const record::LoggedRun &run, const QString &fromLog)
{
    if (!m_logging)
        return;
    const QString mark = QStringLiteral("recovered from %1").arg(QFileInfo(fromLog).fileName());
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const record::LoggedCell last{run.lastRow, run.lastCol};
    const auto entry = [&](const record::LoggedCell &cell, const QString &value, const QString &counter) {
        link::EnteredRecord entered;
        entered.msecsSinceEpoch = now;
        entered.row = cell.row;
        entered.col = cell.col;
        entered.value = value;
        entered.unit = value == QLatin1String("ERR") ? QString() : QLatin1String("");
        entered.counter = counter;
        entered.received = mark;
        m_service.append(entered);
    };
    for (auto cell = run.cells.cbegin(); cell != run.cells.cend(); ++cell) {
        if (!(cell.key() == last))
            entry(cell.key(), cell.value(), QString());
    }
    if (run.cells.contains(last))
        entry(last, run.cells.value(last), run.lastCounter);
}
