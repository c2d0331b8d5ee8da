#pragma once
// The whole program as an operator has it, main window shown, with its own
// settings and files in a temporary folder and the benchmark's desk.

#include "app/Program.h"
#include "bench/BenchInteraction.h"
#include "bench/PaintWatch.h"
#include "options/core/IniSettingsStore.h"

#include <QTemporaryDir>
#include <functional>
#include <memory>

class QAction;
class SheetGrid;
namespace sheet {
class SheetCells;
}

class BenchSession {
public:
    // Starts the program and returns once its main window has been painted.
    BenchSession();
    ~BenchSession();

    Program &program() { return *m_program; }
    Form1 &form() { return m_program->form1(); }
    Forms &forms() { return m_program->forms(); }
    Reception &reception() { return m_program->reception(); }
    SheetGrid &grid();
    sheet::SheetCells &cells();
    BenchInteraction &ui() { return m_ui; }
    QString filePath(const QString &name) const { return m_folder.filePath(name); }

    // Every data cell holds text; the cursor is on the first cell, the anchor there too.
    void fillDataArea(const QString &text);
    int countDataCells(const QString &text) const;
    void selectDataArea();

    // Runs a menu command and handles what it left pending until the sheet has
    // been painted again; the milliseconds that took.
    double timeCommand(QAction *command);

    // Handles pending events until the sheet has been painted (at most a few seconds).
    void waitForPaint();

    // Hides the sheet and shows it again, as a bulk command does, until it has
    // been painted; the milliseconds that took.
    double timeSheetShownAgain();

private:
    // Does the work, then handles what it left pending until the sheet has been painted; the milliseconds.
    double timeToPaint(const std::function<void()> &work);

    QTemporaryDir m_folder;
    IniSettingsStore m_store;
    BenchInteraction m_ui;
    PaintWatch m_sheetPaints; // on the sheet's viewport; outlives the program
    std::unique_ptr<Program> m_program;
};
