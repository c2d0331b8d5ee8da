#pragma once
// What the exchange commands share on the main window.

#include "exchange/core/SheetWalk.h"
#include "forms/ProgressBar.h"

#include <QElapsedTimer>
#include <optional>

class Form1;
class UserInteraction;

// A command that walks the sheet: from construction to destruction the sheet
// is hidden (no repaint per cell) and the pointer busy. However the command
// ends, the pointer comes back, the sheet is shown with the focus it had and
// the progress bar returns to 0.
class BulkCommand {
public:
    BulkCommand(Form1 &form, UserInteraction &ui);
    ~BulkCommand();
    BulkCommand(const BulkCommand &) = delete;
    BulkCommand &operator=(const BulkCommand &) = delete;

    sheet::SheetCells &cells();
    // Sets the walk's progress as the bar's value, held at the bar's end. The
    // bar is drawn at most once a frame: drawn at every value, it cost more
    // than the walk itself.
    exchange::ProgressReport progress();

private:
    Form1 &m_form;
    UserInteraction &m_ui;
    bool m_sheetHadFocus;
    std::optional<HeldProgressBar> m_bar; // from the first value on
    QElapsedTimer m_sinceBarDrawn;
};

// The Data field takes the current cell's text, so that the next keystroke in
// it edits what the cell holds now.
void showCurrentCell(Form1 &form);
