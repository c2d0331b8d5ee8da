#pragma once
// Paste of the clipboard's plain text over the sheet from the cursor cell.

#include "exchange/core/EditHistory.h"

#include <QObject>

struct Context;
class Form1;
class UserInteraction;

class Paste : public QObject {
    Q_OBJECT
public:
    // Paste is written into edits, for Undo.
    Paste(Context &context, exchange::EditHistory &edits);

    void mnuPaste_Click();

private:
    Form1 &m_form;
    UserInteraction &m_ui;
    exchange::EditHistory &m_edits;
};
