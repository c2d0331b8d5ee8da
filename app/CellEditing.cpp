/*
 * Keeps the Data field (Text1) and the sheet's current cell in step, and answers the sheet's mouse
 * events. Typing writes into the current cell and records the old text in the edit history. Moving
 * the selection shows the new cell's text in the Data field. A click copies the cursor's column
 * and row into Dcol and Drow, and a double click moves the focus to the Data field.
 */
#include "app/CellEditing.h"

#include "exchange/core/EditHistory.h"
#include "forms/Context.h"
#include "forms/Form1.h"
#include "forms/Forms.h"
#include "platform/MouseButton.h"
#include "sheet/SheetGrid.h"

#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

CellEditing::CellEditing(Context &context, exchange::EditHistory &edits)
    : m_form(context.forms.form1()), m_edits(edits)
{
    connect(m_form.Text1, &QLineEdit::textChanged, this, &CellEditing::Text1_Change);
    connect(m_form.MSFlexGrid1, &SheetGrid::SelChange, this, &CellEditing::MSFlexGrid1_SelChange);
    connect(m_form.MSFlexGrid1, &SheetGrid::Click, this, &CellEditing::MSFlexGrid1_Click);
    connect(m_form.MSFlexGrid1, &SheetGrid::DblClick, this, &CellEditing::MSFlexGrid1_DblClick);
    connect(m_form.MSFlexGrid1, &SheetGrid::MouseUp, this, &CellEditing::MSFlexGrid1_MouseUp);
    connect(&m_form, &Form1::MouseUp, this, &CellEditing::Form_MouseUp);
    connect(m_form.Command1, &QPushButton::clicked, this, &CellEditing::Command1_Click);
}

void CellEditing::Text1_Change()
{
    sheet::SheetCells &cells = m_form.MSFlexGrid1->cells();
    // The old text is read before setText because the history needs it to undo the edit.
    const QString was = cells.text();
    cells.setText(m_form.Text1->text());
    m_edits.typed(cells, was);
}

void CellEditing::MSFlexGrid1_SelChange()
{
    m_form.showInDataField(m_form.MSFlexGrid1->cells().text());
    m_form.Text2->setText(QString());
}

void CellEditing::MSFlexGrid1_Click()
{
    const sheet::SheetCells &cells = m_form.MSFlexGrid1->cells();
    m_form.Dcol->setText(QString::number(cells.col()));
    m_form.Drow->setText(QString::number(cells.row()));
}

void CellEditing::MSFlexGrid1_DblClick()
{
    m_form.Text1->setFocus(Qt::OtherFocusReason);
}

void CellEditing::MSFlexGrid1_MouseUp(int button)
{
    if (button == mouse::Right)
        m_form.mnuEdit->popup(QCursor::pos());
}

void CellEditing::Form_MouseUp(int button)
{
    // A release on the window goes through the sheet's handler, so a right button release on
    // either one pops up the same Edit menu.
    MSFlexGrid1_MouseUp(button);
}

void CellEditing::Command1_Click()
{
    // The button only writes 0 into Text3.
    m_form.Text3->setText(QStringLiteral("0"));
}
