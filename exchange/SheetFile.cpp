#include "exchange/SheetFile.h"

#include "exchange/SheetCommand.h"
#include "forms/Form1.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace {
FileDialogRequest sheetFileRequest(FileDialogRequest::Mode mode)
{
    FileDialogRequest request;
    request.mode = mode;
    request.title = mode == FileDialogRequest::Mode::Save ? QStringLiteral("Save") : QStringLiteral("Open");
    request.nameFilters = {QStringLiteral("すべてのファイル (*.*)"), QStringLiteral("テキスト ファイル (*.txt)")};
    request.selectedFilter = 1;
    return request;
}
} // namespace

void runFileCommand(Form1 &form, UserInteraction &ui, FileDialogRequest::Mode mode,
                    const std::function<bool(BulkCommand &bulk, const QString &path)> &walk)
{
    const std::optional<QString> path = ui.fileDialog(&form, sheetFileRequest(mode));
    if (!path)
        return;
    bool done = false;
    {
        BulkCommand bulk(form, ui);
        done = walk(bulk, *path);
    }
    if (!done)
        ui.messageBox(&form, QStringLiteral("ファイルエラー"), QStringLiteral("エディタ"), MessageIcon::Warning,
                      MessageButtons::Ok);
}

bool writeSheetFile(const QString &path, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    const QFileInfo target(path);
    if (target.exists()) {
        // Even a user whose rights reach every file leaves a read-only one alone.
        if (!(target.permissions() & QFileDevice::WriteOwner))
            return false;
        // A device is written in place: replacing it would remove the device.
        if (!target.isFile() && !target.isDir()) {
            QFile device(path);
            return device.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && device.write(bytes) == bytes.size();
        }
    }
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

std::optional<QString> readSheetFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringDecoder fromUtf8(QStringDecoder::Utf8);
    return QString(fromUtf8(bytes));
}
