#include "exchange/SheetEdits.h"

#include "exchange/SheetCommand.h"
#include "exchange/core/ClipboardText.h"
#include "forms/Context.h"
#include "forms/Form1.h"
#include "forms/Forms.h"
#include "sheet/SheetGrid.h"

#include <QAction>
#include <QMenu>

SheetEdits::SheetEdits(Context &context) : m_form(context.forms.form1()), m_ui(context.ui)
{
    // The Data field keeps these keys for its own text while it has the focus.
    m_form.mnuEdit->addSeparator();
    mnuDelete = m_form.mnuEdit->addAction(QStringLiteral("Delete"));
    mnuDelete->setShortcut(QKeySequence::Delete);
    mnuSelectAll = m_form.mnuEdit->addAction(QStringLiteral("Select All"));
    mnuSelectAll->setShortcut(QKeySequence::SelectAll);
    mnuUndo = m_form.mnuEdit->addAction(QStringLiteral("Undo"));
    mnuUndo->setShortcut(QKeySequence::Undo);
    connect(mnuDelete, &QAction::triggered, this, &SheetEdits::deleteSelection);
    connect(mnuSelectAll, &QAction::triggered, this, &SheetEdits::selectAll);
    connect(mnuUndo, &QAction::triggered, this, &SheetEdits::undo);
    connect(m_form.MSFlexGrid1, &SheetGrid::SelChange, this, [this] { m_history.endTyping(); });
}

// As Cut, with the clipboard left alone and the selection kept.
void SheetEdits::deleteSelection()
{
    sheet::SheetCells &cells = m_form.MSFlexGrid1->cells();
    const int row = cells.row(), col = cells.col(), rowSel = cells.rowSel(), colSel = cells.colSel();
    m_history.before(cells);
    {
        BulkCommand bulk(m_form, m_ui);
        exchange::takeRange(bulk.cells(), exchange::RangeTake::Cut, bulk.progress());
        bulk.cells().select(row, col, rowSel, colSel);
        showCurrentCell(m_form);
    }
    m_history.after(cells);
}

void SheetEdits::selectAll()
{
    // The sheet's own Select All: the data area, as a click on the corner selects it.
    static_cast<QAbstractItemView *>(m_form.MSFlexGrid1)->selectAll();
}

void SheetEdits::undo()
{
    {
        BulkCommand bulk(m_form, m_ui);
        m_history.undo(bulk.cells());
    }
    showCurrentCell(m_form);
}
