#pragma once
// The whole program: its windows, the features' handlers, and start-up.

#include "forms/Context.h"
#include "forms/Forms.h"
#include "options/core/OptionStore.h"

#include <functional>
#include <memory>

class SettingsStore;
class UserInteraction;
class StartupExit;
class CellEditing;
class SheetEdits;
class Reception;
class LineFeed;
class PortControl;
class CopyCut;
class Paste;
class SaveText;
class NewOpen;
class TrendWindow;
class RunLog;
class Acquisition;
class StatusLine;
class FullSheetPages;
namespace timing {
class Clock;
}
class InstrumentWiring;
class PublishingWiring;

class Program {
public:
    // endProgram is what the exit calls last, once the options are stored.
    // clock: what the reading's path times with (the system's unless a test moves its own).
    Program(SettingsStore &store, UserInteraction &ui, std::function<void()> endProgram);
    Program(SettingsStore &store, UserInteraction &ui, std::function<void()> endProgram, timing::Clock &clock);
    ~Program();

    // Load, then show the main window with the focus on the start button, then
    // offer what a crashed run left.
    void start();

    Forms &forms() { return m_forms; }
    Form1 &form1() { return m_forms.form1(); }
    StartupExit &startupExit() { return *m_startupExit; }
    TrendWindow &trendWindow() { return *m_trendWindow; }
    Reception &reception() { return *m_reception; }
    RunLog &runLog() { return *m_runLog; }
    Acquisition &acquisition() { return *m_acquisition; }
    SheetEdits &sheetEdits() { return *m_sheetEdits; }
    StatusLine &statusLine() { return *m_statusLine; }
    FullSheetPages &fullSheetPages() { return *m_fullSheetPages; }
    InstrumentWiring &instrument() { return *m_instrument; }
    PublishingWiring &publishing() { return *m_publishing; }

private:
    OptionStore m_options;
    Forms m_forms;
    Context m_context;
    std::unique_ptr<SheetEdits> m_sheetEdits; // ahead of the commands that write into its history
    std::unique_ptr<StartupExit> m_startupExit;
    std::unique_ptr<CellEditing> m_cellEditing;
    std::unique_ptr<Acquisition> m_acquisition;
    std::unique_ptr<Reception> m_reception;
    std::unique_ptr<LineFeed> m_lineFeed;
    std::unique_ptr<PortControl> m_portControl;
    std::unique_ptr<CopyCut> m_copyCut;
    std::unique_ptr<Paste> m_paste;
    std::unique_ptr<SaveText> m_saveText;
    std::unique_ptr<NewOpen> m_newOpen;
    TrendWindow *m_trendWindow; // a window of the main window's, gone with it
    std::unique_ptr<RunLog> m_runLog;
    StatusLine *m_statusLine; // the main window's, gone with it
    FullSheetPages *m_fullSheetPages; // the main window's, gone with it
    std::unique_ptr<InstrumentWiring> m_instrument;
    std::unique_ptr<PublishingWiring> m_publishing; // after the log: stopped before it ends
};
