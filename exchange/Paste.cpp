/*
 * Connects the form's Paste action to pasting the clipboard's text over the sheet, recorded in the
 * edit history for Undo.
 */
#include "exchange/Paste.h"

#include "exchange/core/ClipboardText.h"
#include "exchange/SheetCommand.h"
#include "forms/Context.h"
#include "forms/Form1.h"
#include "forms/Forms.h"
#include "platform/UserInteraction.h"
#include "sheet/SheetGrid.h"

#include <QAction>

Paste::Paste(Context &context, exchange::EditHistory &edits)
    : m_form(context.forms.form1()), m_ui(context.ui), m_edits(edits)
{
    connect(m_form.mnuPaste, &QAction::triggered, this, &Paste::mnuPaste_Click);
}

void Paste::mnuPaste_Click()
{
    m_edits.before(m_form.MSFlexGrid1->cells());
    {
        BulkCommand bulk(m_form, m_ui);
        exchange::pasteText(bulk.cells(), m_ui.clipboardText(), bulk.progress());
        showCurrentCell(m_form);
    }
    m_edits.after(m_form.MSFlexGrid1->cells());
}
