#include "exchange/NewOpen.h"

#include "exchange/SheetCommand.h"
#include "exchange/SheetFile.h"
#include "exchange/SheetText.h"
#include "forms/Context.h"
#include "forms/Form1.h"
#include "forms/Forms.h"

#include <QAction>
#include <QLineEdit>

NewOpen::NewOpen(Context &context) : m_form(context.forms.form1()), m_ui(context.ui)
{
    connect(m_form.mnuNwe, &QAction::triggered, this, &NewOpen::mnuNwe_Click);
    connect(m_form.mnuOpen, &QAction::triggered, this, &NewOpen::mnuOpen_Click);
}

void NewOpen::mnuNwe_Click()
{
    const MessageAnswer answer =
        m_ui.messageBox(&m_form, QStringLiteral("現在のファイルを保存しますか。"), QStringLiteral("新規作成"),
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
    const std::optional<QString> path = m_ui.fileDialog(&m_form, sheetFileRequest(FileDialogRequest::Mode::Save));
    if (!path)
        return;
    bool saved = false;
    {
        BulkCommand bulk(m_form, m_ui);
        saved = writeSheetFile(*path, exchange::sheetText(bulk.cells(), exchange::SheetLayout::ColumnMajor));
        if (saved)
            emptySheet(bulk);
    }
    if (!saved)
        showFileError(m_ui, &m_form);
}

void NewOpen::emptySheet(BulkCommand &bulk)
{
    exchange::emptyDataArea(bulk.cells());
    showCurrentCell(m_form);
    m_form.Text2->setText(QString());
}

// The whole file is read and checked before any cell changes.
void NewOpen::mnuOpen_Click()
{
    const std::optional<QString> path = m_ui.fileDialog(&m_form, sheetFileRequest(FileDialogRequest::Mode::Open));
    if (!path)
        return;
    bool loaded = false;
    {
        BulkCommand bulk(m_form, m_ui);
        const std::optional<QString> text = readSheetFile(*path);
        loaded = text && exchange::loadColumnMajorText(bulk.cells(), *text);
        if (loaded)
            showCurrentCell(m_form);
    }
    if (!loaded)
        showFileError(m_ui, &m_form);
}
