#pragma once
// Copy and Cut of the sheet's selected range to the clipboard.

#include "exchange/core/ClipboardText.h"
#include "exchange/core/EditHistory.h"

#include <QObject>

struct Context;
class Form1;
class UserInteraction;

class CopyCut : public QObject {
    Q_OBJECT
public:
    // Cut is written into edits, for Undo.
    CopyCut(Context &context, exchange::EditHistory &edits);

    void mnuCopy_Click();
    void mnuCut_Click();

private:
    void takeRange(exchange::RangeTake take);

    Form1 &m_form;
    UserInteraction &m_ui;
    exchange::EditHistory &m_edits;
};
