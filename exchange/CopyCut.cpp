#include "exchange/CopyCut.h"

#include "exchange/SheetCommand.h"
#include "forms/Context.h"
#include "forms/Form1.h"
#include "forms/Forms.h"
#include "platform/UserInteraction.h"

#include <QAction>

CopyCut::CopyCut(Context &context) : m_form(context.forms.form1()), m_ui(context.ui)
{
    connect(m_form.mnuCopy, &QAction::triggered, this, &CopyCut::mnuCopy_Click);
    connect(m_form.mnuCut, &QAction::triggered, this, &CopyCut::mnuCut_Click);
}

void CopyCut::mnuCopy_Click()
{
    takeRange(exchange::RangeTake::Copy);
}

void CopyCut::mnuCut_Click()
{
    takeRange(exchange::RangeTake::Cut);
}

void CopyCut::takeRange(exchange::RangeTake take)
{
    BulkCommand bulk(m_form, m_ui);
    m_ui.setClipboardText(exchange::takeRange(bulk.cells(), take, bulk.progress()));
    showCurrentCell(m_form);
}
