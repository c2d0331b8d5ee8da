#include "exchange/SheetFile.h"

#include "exchange/SheetCommand.h"
#include "forms/Form1.h"
#include "options/core/OptionStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTimer>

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

void runFileCommand(Form1 &form, UserInteraction &ui, OptionStore &options, FileDialogRequest::Mode mode,
                    const std::function<FileFailure(BulkCommand &bulk, const QString &path)> &walk)
{
    FileDialogRequest request = sheetFileRequest(mode);
    const bool save = mode == FileDialogRequest::Mode::Save;
    if (save) {
        const QString folder = options.lastSaveFolder();
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            request.folder = folder;
        request.proposedName =
            QDateTime::currentDateTime().toString(QStringLiteral("'readings-'yyyy-MM-dd-HHmm'.txt'"));
    }
    const std::optional<QString> path = ui.fileDialog(&form, request);
    if (!path)
        return;
    FileFailure failure;
    {
        BulkCommand bulk(form, ui);
        failure = walk(bulk, *path);
    }
    if (failure) {
        ui.messageBox(&form, QStringLiteral("ファイルエラー\n%1: %2").arg(QDir::toNativeSeparators(*path), *failure),
                      QStringLiteral("エディタ"), MessageIcon::Warning, MessageButtons::Ok);
    } else if (save) {
        const QFileInfo saved(*path);
        options.storeLastSaveFolder(saved.absolutePath());
        // A save shortly after another tells of the new one, and the title comes back as it was before both.
        const char *const before = "titleBeforeSave";
        const QString title = form.property(before).isValid() ? form.property(before).toString() : form.windowTitle();
        const QString savedTitle = QStringLiteral("%1 - saved %2").arg(title, saved.fileName());
        form.setProperty(before, title);
        form.setWindowTitle(savedTitle);
        QTimer::singleShot(SavedTitleMs, &form, [&form, before, title, savedTitle] {
            if (form.windowTitle() == savedTitle) {
                form.setWindowTitle(title);
                form.setProperty(before, QVariant());
            }
        });
    }
}

namespace {
// What went wrong with the file, or nullopt when nothing did.
FileFailure failureOf(bool done, const QFileDevice &file)
{
    if (done)
        return std::nullopt;
    return file.errorString().isEmpty() ? QStringLiteral("Unknown error") : file.errorString();
}
} // namespace

FileFailure writeSheetFile(const QString &path, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    const QFileInfo target(path);
    if (target.exists()) {
        // Even a user whose rights reach every file leaves a read-only one alone.
        if (!(target.permissions() & QFileDevice::WriteOwner))
            return QStringLiteral("The file is read-only.");
        // A device is written in place: replacing it would remove the device.
        if (!target.isFile() && !target.isDir()) {
            QFile device(path);
            return failureOf(device.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
                                 && device.write(bytes) == bytes.size(),
                             device);
        }
    }
    QSaveFile file(path);
    return failureOf(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit(), file);
}

std::optional<QString> readSheetFile(const QString &path, QString &reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reason = *failureOf(false, file);
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        reason = *failureOf(false, file);
        return std::nullopt;
    }
    QStringDecoder fromUtf8(QStringDecoder::Utf8);
    return QString(fromUtf8(bytes));
}
