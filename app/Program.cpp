#include "app/Program.h"

#include "app/InstrumentWiring.h"
#include "app/StartupExit.h"
#include "exchange/CopyCut.h"
#include "exchange/NewOpen.h"
#include "exchange/Paste.h"
#include "exchange/SaveText.h"
#include "exchange/SheetEdits.h"
#include "forms/Form1.h"
#include "link/LineFeed.h"
#include "link/PortControl.h"
#include "link/Reception.h"
#include "link/core/Acquisition.h"
#include "platform/core/Clock.h"
#include "platform/core/TextForms.h"
#include "sheet/SheetGrid.h"
#include "app/CellEditing.h"
#include "trend/TrendWindow.h"
#include "record/RunLog.h"
#include "app/StatusLine.h"
#include "app/FullSheetPages.h"
#include "forms/Form4.h"
#include "record/core/LogWriter.h"

#include <QCheckBox>
#include <QFileInfo>
#include "app/PublishingWiring.h"
#include "record/core/LogWriter.h"

#include <QAction>
#include <QPushButton>

Program::Program(SettingsStore &store, UserInteraction &ui, std::function<void()> endProgram)
    : Program(store, ui, std::move(endProgram), timing::systemClock())
{
}

Program::Program(SettingsStore &store, UserInteraction &ui, std::function<void()> endProgram, timing::Clock &clock)
    : m_options(store), m_context{m_forms, ui, m_options}, m_sheetEdits(std::make_unique<SheetEdits>(m_context)),
      m_startupExit(std::make_unique<StartupExit>(m_context, std::move(endProgram))),
      m_cellEditing(std::make_unique<CellEditing>(m_context, m_sheetEdits->history())),
      m_acquisition(std::make_unique<Acquisition>(form1().MSFlexGrid1->cells(), *form1().Comm1, clock)),
      m_reception(std::make_unique<Reception>(m_context, *m_acquisition)),
      m_lineFeed(std::make_unique<LineFeed>(m_context, *m_acquisition)),
      m_portControl(std::make_unique<PortControl>(m_context, *m_acquisition)),
      m_copyCut(std::make_unique<CopyCut>(m_context, m_sheetEdits->history())),
      m_paste(std::make_unique<Paste>(m_context, m_sheetEdits->history())),
      m_saveText(std::make_unique<SaveText>(m_context)),
      m_newOpen(std::make_unique<NewOpen>(m_context)), m_trendWindow(new TrendWindow(ui, &form1())),
      m_runLog(std::make_unique<RunLog>(m_context, *m_acquisition))
{
    // Every entered record, to all that keep or show the run: the log, the
    // window's fields and the trend, which keeps the whole run, shown or not.
    Acquisition *acquisition = m_acquisition.get();
    QObject::connect(acquisition, &Acquisition::recordEntered, m_runLog.get(), &RunLog::append);
    QObject::connect(acquisition, &Acquisition::recordEntered, m_reception.get(), &Reception::showRecord);
    QObject::connect(acquisition, &Acquisition::recordEntered, m_trendWindow,
                     [this](const link::EnteredRecord &record) {
                         m_trendWindow->addReading(record.msecsSinceEpoch, record.value, record.number, record.unit);
                     });
    QObject::connect(form1().mnuTrend, &QAction::triggered, m_trendWindow,
                     [this] { m_trendWindow->showBeside(&form1()); });
    QObject::connect(m_startupExit.get(), &StartupExit::ending, m_runLog.get(), &RunLog::endRun);

    // The run's state in the status bar, and the log's name in the sheet-full box.
    RunLog *runLog = m_runLog.get();
    const auto logPath = [runLog] { return runLog->logPath(); };
    m_statusLine = new StatusLine(form1(), *acquisition, ui, logPath);
    QObject::connect(acquisition, &Acquisition::recordEntered, m_statusLine, &StatusLine::countRecord);
    QObject::connect(runLog, &RunLog::logCreated, m_statusLine, &StatusLine::showLog);
    // Before the log's first row is written it is named by its folder.
    m_reception->setLogPath([runLog] {
        const QString path = runLog->logPath();
        return path.isEmpty() ? record::logFolder() : path;
    });
    // A full sheet saved as a page and emptied, when chosen in the Line Feed dialog, instead of the box.
    m_fullSheetPages = new FullSheetPages(form1().MSFlexGrid1->cells(), *acquisition, logPath, record::logFolder(),
                                          &form1());
    FullSheetPages *pages = m_fullSheetPages;
    m_reception->setFullSheetTaker([pages] { return pages->turnPage(); });
    QObject::connect(pages, &FullSheetPages::pageSaved, m_statusLine, [this](const QString &path) {
        m_statusLine->announce(QStringLiteral("The sheet was full: saved as %1; readings go on in an empty sheet.")
                                   .arg(QFileInfo(path).fileName()));
    });
    m_forms.whenCreated(pages, [pages](Form4 &dialog) {
        dialog.chkSaveFullSheet->setChecked(pages->enabled());
        QObject::connect(dialog.chkSaveFullSheet, &QCheckBox::toggled, pages, &FullSheetPages::setEnabled);
    });

    // The instrument profile chosen in the Communication dialog.
    m_instrument = std::make_unique<InstrumentWiring>(m_context, *m_acquisition, *m_portControl, *m_runLog);
    // Publishing: the logs are its outbox, so it hears of rows after the log took them.
    m_publishing = std::make_unique<PublishingWiring>(m_context, store, *m_acquisition, record::logFolder());
    QObject::connect(acquisition, &Acquisition::recordEntered, m_publishing.get(), &PublishingWiring::recordLogged);
}

Program::~Program() = default;

void Program::start()
{
    m_startupExit->Form_Load();
    // The dialogs are made at their first use; until then readings follow the
    // stored choices, as the dialogs will show them.
    m_acquisition->setDecimalPeriod(m_options.readTruth(Option::dperiod) && !m_options.readTruth(Option::dcomma));
    m_acquisition->setDirection(m_options.readTruth(Option::Tate) && !m_options.readTruth(Option::Yoko)
                                    ? link::Direction::Longitudinal
                                    : link::Direction::Lateral);
    m_acquisition->setCountText(m_options.read(Option::Kaigyo));
    m_fullSheetPages->setEnabled(m_options.readTruth(Option::SaveFullSheet));
    m_acquisition->setReopenWhenDeviceReturns(textforms::parseTruth(m_options.read(Option::Reconnect)).value_or(true));
    m_instrument->start();
    form1().show();
    m_startupExit->applyOuterSizeReset();
    form1().test->setFocus(Qt::OtherFocusReason);
    m_runLog->offerRecovery();
}
