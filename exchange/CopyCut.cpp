/*
 * Connects the form's Copy and Cut actions to taking the sheet's selected range as clipboard text
 * through takeRange, which runs as a bulk command. Cut is bracketed by the edit history's before
 * and after, so Undo can bring the cells back.
 */
#include "exchange/CopyCut.h"

#include "exchange/SheetCommand.h"
#include "forms/Context.h"
#include "forms/Form1.h"
#include "forms/Forms.h"
#include "platform/UserInteraction.h"
#include "sheet/SheetGrid.h"

#include <QAction>

CopyCut::CopyCut(Context &context, exchange::EditHistory &edits)
    : m_form(context.forms.form1()), m_ui(context.ui), m_edits(edits)
{
    connect(m_form.mnuCopy, &QAction::triggered, this, &CopyCut::mnuCopy_Click);
    connect(m_form.mnuCut, &QAction::triggered, this, &CopyCut::mnuCut_Click);
}

// The selection stays as it was, so that Copy can be followed by Delete or another Copy.
void CopyCut::mnuCopy_Click()
{
    sheet::SheetCells &cells = m_form.MSFlexGrid1->cells();
    const int row = cells.row(), col = cells.col(), rowSel = cells.rowSel(), colSel = cells.colSel();
    takeRange(exchange::RangeTake::Copy);
    cells.select(row, col, rowSel, colSel);
    showCurrentCell(m_form);
}

void CopyCut::mnuCut_Click()
{
    // Cut's state is recorded only after takeRange's bulk command has ended, so the sheet is shown
    // again by then.
    m_edits.before(m_form.MSFlexGrid1->cells());
    takeRange(exchange::RangeTake::Cut);
    m_edits.after(m_form.MSFlexGrid1->cells());
}

void CopyCut::takeRange(exchange::RangeTake take)
{
    BulkCommand bulk(m_form, m_ui);
    m_ui.setClipboardText(exchange::takeRange(bulk.cells(), take, bulk.progress()));
    showCurrentCell(m_form);
}
