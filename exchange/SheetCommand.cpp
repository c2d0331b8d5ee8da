#include "exchange/SheetCommand.h"

#include "forms/Form1.h"
#include "platform/UserInteraction.h"
#include "sheet/SheetGrid.h"

#include <QLineEdit>
#include <QProgressBar>
#include <algorithm>

namespace {
constexpr qint64 BarFrameMs = 40;
}

BulkCommand::BulkCommand(Form1 &form, UserInteraction &ui)
    : m_form(form), m_ui(ui), m_sheetHadFocus(form.focusWidget() == form.MSFlexGrid1)
{
    m_form.MSFlexGrid1->setVisible(false);
    m_sinceBarDrawn.start();
    m_ui.setBusy(true);
}

BulkCommand::~BulkCommand()
{
    m_ui.setBusy(false);
    m_form.MSFlexGrid1->setVisible(true);
    m_form.ProgressBar1->setValue(0);
    // Drawn again when it was held: a command without progress leaves it as it was.
    m_bar.reset();
    // Hiding the sheet moved the focus on when the sheet had it.
    if (m_sheetHadFocus)
        m_form.MSFlexGrid1->setFocus(Qt::OtherFocusReason);
}

sheet::SheetCells &BulkCommand::cells()
{
    return m_form.MSFlexGrid1->cells();
}

exchange::ProgressReport BulkCommand::progress()
{
    return [this](int value) {
        QProgressBar *bar = m_form.ProgressBar1;
        // The bar draws itself at once on every visible change of its value;
        // it is drawn here at a pace of its own.
        if (!m_bar)
            m_bar.emplace(*bar);
        bar->setValue(std::min(value, bar->maximum()));
        if (m_sinceBarDrawn.elapsed() >= BarFrameMs) {
            m_bar->draw();
            m_sinceBarDrawn.restart();
        }
    };
}

void showCurrentCell(Form1 &form)
{
    form.showInDataField(form.MSFlexGrid1->cells().text());
}
