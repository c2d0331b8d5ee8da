#include "exchange/Paste.h"

#include "exchange/core/ClipboardText.h"
#include "exchange/SheetCommand.h"
#include "forms/Context.h"
#include "forms/Form1.h"
#include "forms/Forms.h"
#include "platform/UserInteraction.h"

#include <QAction>

Paste::Paste(Context &context) : m_form(context.forms.form1()), m_ui(context.ui)
{
    connect(m_form.mnuPaste, &QAction::triggered, this, &Paste::mnuPaste_Click);
}

void Paste::mnuPaste_Click()
{
    BulkCommand bulk(m_form, m_ui);
    exchange::pasteText(bulk.cells(), m_ui.clipboardText(), bulk.progress());
    showCurrentCell(m_form);
}
