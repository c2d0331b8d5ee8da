#include "exchange/SaveText.h"

#include "exchange/SheetCommand.h"
#include "exchange/SheetFile.h"
#include "exchange/SheetText.h"
#include "forms/Context.h"
#include "forms/Form1.h"
#include "forms/Forms.h"

#include <QAction>

SaveText::SaveText(Context &context) : m_form(context.forms.form1()), m_ui(context.ui)
{
    connect(m_form.mnuSave, &QAction::triggered, this, &SaveText::mnuSave_Click);
}

void SaveText::mnuSave_Click()
{
    const std::optional<QString> path = m_ui.fileDialog(&m_form, sheetFileRequest(FileDialogRequest::Mode::Save));
    if (!path)
        return;
    bool saved = false;
    {
        BulkCommand bulk(m_form, m_ui);
        saved = writeSheetFile(*path,
                               exchange::sheetText(bulk.cells(), exchange::SheetLayout::RowMajor, bulk.progress()));
    }
    if (!saved)
        showFileError(m_ui, &m_form);
}
