#include "exchange/SheetCommand.h"

#include "forms/Form1.h"
#include "platform/UserInteraction.h"
#include "sheet/SheetGrid.h"

#include <QLineEdit>
#include <QProgressBar>
#include <algorithm>

BulkCommand::BulkCommand(Form1 &form, UserInteraction &ui)
    : m_form(form), m_ui(ui), m_sheetHadFocus(form.focusWidget() == form.MSFlexGrid1)
{
    m_form.MSFlexGrid1->setVisible(false);
    m_ui.setBusy(true);
}

BulkCommand::~BulkCommand()
{
    m_ui.setBusy(false);
    m_form.MSFlexGrid1->setVisible(true);
    m_form.ProgressBar1->setValue(0);
    // Hiding the sheet moved the focus on when the sheet had it.
    if (m_sheetHadFocus)
        m_form.MSFlexGrid1->setFocus(Qt::OtherFocusReason);
}

sheet::SheetCells &BulkCommand::cells()
{
    return m_form.MSFlexGrid1->cells();
}

exchange::ProgressReport BulkCommand::progress() const
{
    QProgressBar *bar = m_form.ProgressBar1;
    return [bar](int value) { bar->setValue(std::min(value, bar->maximum())); };
}

void showCurrentCell(Form1 &form)
{
    form.Text1->setText(form.MSFlexGrid1->cells().text());
}
