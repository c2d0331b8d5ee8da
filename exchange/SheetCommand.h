#pragma once
// What the exchange commands share on the main window.

#include "exchange/SheetWalk.h"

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
    // Shows the walk's progress on the bar, held at the bar's end.
    exchange::ProgressReport progress() const;

private:
    Form1 &m_form;
    UserInteraction &m_ui;
    bool m_sheetHadFocus;
};

// The Data field takes the current cell's text, so that the next keystroke in
// it edits what the cell holds now.
void showCurrentCell(Form1 &form);
