/*
 * Connects the form's Save action to writing the sheet's data area as row-major text.
 * runFileCommand chooses the path, records the folder and reports any failure.
 */
#include "exchange/SaveText.h"

#include "exchange/SheetCommand.h"
#include "exchange/SheetFile.h"
#include "exchange/core/SheetText.h"
#include "forms/Context.h"
#include "forms/Form1.h"
#include "forms/Forms.h"

#include <QAction>

SaveText::SaveText(Context &context)
    : m_form(context.forms.form1()), m_ui(context.ui), m_options(context.options)
{
    connect(m_form.mnuSave, &QAction::triggered, this, &SaveText::mnuSave_Click);
}

void SaveText::mnuSave_Click()
{
    runFileCommand(m_form, m_ui, m_options, FileDialogRequest::Mode::Save,
                   [](BulkCommand &bulk, const QString &path) {
        return writeSheetFile(path,
                              exchange::sheetFile(bulk.cells(), exchange::SheetLayout::RowMajor, bulk.progress()));
    });
}
