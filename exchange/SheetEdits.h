#pragma once
// Delete, Select All and Undo on the sheet, added after the Edit menu's own
// commands; and the history of edits that Undo takes back, which Cut, Paste
// and the Data field write into as well.

#include "exchange/core/EditHistory.h"

#include <QObject>

class QAction;
struct Context;
class Form1;
class UserInteraction;

class SheetEdits : public QObject
{
    Q_OBJECT
public:
    explicit SheetEdits(Context &context);

    exchange::EditHistory &history() { return m_history; }

    void deleteSelection();
    void selectAll();
    void undo();

    QAction *mnuDelete;
    QAction *mnuSelectAll;
    QAction *mnuUndo;

private:
    Form1 &m_form;
    UserInteraction &m_ui;
    exchange::EditHistory m_history;
};
