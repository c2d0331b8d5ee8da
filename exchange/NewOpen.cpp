#include "exchange/NewOpen.h"

#include "exchange/SheetCommand.h"
#include "exchange/SheetFile.h"
#include "exchange/core/SheetText.h"
#include "forms/Context.h"
#include "forms/Form1.h"
#include "forms/Forms.h"

#include <QAction>
#include <QLineEdit>

NewOpen::NewOpen(Context &context)
    : m_form(context.forms.form1()), m_ui(context.ui), m_options(context.options)
{
    connect(m_form.mnuNwe, &QAction::triggered, this, &NewOpen::mnuNwe_Click);
    connect(m_form.mnuOpen, &QAction::triggered, this, &NewOpen::mnuOpen_Click);
}

void NewOpen::mnuNwe_Click()
{
    const MessageAnswer answer =
        m_ui.messageBox(&m_form, QStringLiteral("現在のファイルを保存しますか。\nSave the sheet to a file before emptying it?"),
                        QStringLiteral("新規作成"),
                        MessageIcon::None, MessageButtons::YesNoCancel);
    if (answer == MessageAnswer::Yes) {
        saveThenEmpty();
    } else if (answer == MessageAnswer::No) {
        BulkCommand bulk(m_form, m_ui);
        emptySheet(bulk);
    }
}

// The sheet is emptied only once the whole file is saved.
void NewOpen::saveThenEmpty()
{
    runFileCommand(m_form, m_ui, m_options, FileDialogRequest::Mode::Save,
                   [this](BulkCommand &bulk, const QString &path) {
        const FileFailure failure =
            writeSheetFile(path, exchange::sheetFile(bulk.cells(), exchange::SheetLayout::ColumnMajor));
        if (!failure)
            emptySheet(bulk);
        return failure;
    });
}

void NewOpen::emptySheet(BulkCommand &bulk)
{
    sheet::SheetCells &cells = bulk.cells();
    exchange::emptyDataArea(cells);
    // Both fields end empty. The Data field writes itself into the current cell, so it is emptied
    // on the last cell the walk emptied: a guard cell the cursor goes back to keeps its text.
    {
        const exchange::CursorReturn back(cells);
        cells.setRow(sheet::LastDataRow);
        cells.setCol(sheet::LastDataCol);
        m_form.Text1->setText(QString());
    }
    m_form.Text2->setText(QString());
}

// The whole file is read and checked before any cell changes.
void NewOpen::mnuOpen_Click()
{
    runFileCommand(m_form, m_ui, m_options, FileDialogRequest::Mode::Open,
                   [this](BulkCommand &bulk, const QString &path) {
        QString reason;
        const std::optional<QString> text = readSheetFile(path, reason);
        if (!text)
            return FileFailure(reason);
        if (!exchange::loadColumnMajorText(bulk.cells(), *text))
            return FileFailure(QStringLiteral("The file does not hold a whole sheet."));
        showCurrentCell(m_form);
        return FileFailure();
    });
}
