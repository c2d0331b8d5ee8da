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
#include <QStatusBar>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
FileDialogRequest sheetFileRequest(FileDialogRequest::Mode mode)
{
    FileDialogRequest request;
    request.mode = mode;
    request.title = mode == FileDialogRequest::Mode::Save ? QStringLiteral("Save") : QStringLiteral("Open");
    // The English name goes before the Japanese one: the patterns must end the filter.
    request.nameFilters = {QStringLiteral("All files - すべてのファイル (*.*)"),
                           QStringLiteral("Text files - テキスト ファイル (*.txt)")};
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
        // The caption stays the program's own: scripts and window managers find the window by it.
        form.statusBar()->showMessage(QStringLiteral("Saved %1.").arg(saved.fileName()), SavedMessageMs);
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

namespace {
// The memory devices take or give bytes without end and never wait: null (1:3), zero (1:5), full (1:7).
bool isMemoryDevice(const struct stat &info)
{
    return S_ISCHR(info.st_mode) && major(info.st_rdev) == 1
           && (minor(info.st_rdev) == 3 || minor(info.st_rdev) == 5 || minor(info.st_rdev) == 7);
}

const QString NotARegularFile = QStringLiteral("Not a regular file: a FIFO, socket, folder or device.");

// Opened without waiting (a FIFO would wait for its other end), and kept only when it is a regular
// file or a memory device; nullopt otherwise, with the reason.
std::optional<int> openSheetFile(const QString &path, int access, QString &reason)
{
    const int fd = ::open(QFile::encodeName(path).constData(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = qt_error_string(errno);
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || isMemoryDevice(info))) {
        ::close(fd);
        reason = NotARegularFile;
        return std::nullopt;
    }
    return fd;
}
} // namespace

FileFailure writeSheetFile(const QString &path, const QByteArray &bytes)
{
    struct stat target {};
    if (::stat(QFile::encodeName(path).constData(), &target) == 0) {
        // Even a user whose rights reach every file leaves a read-only one alone.
        if (!(target.st_mode & S_IWUSR))
            return QStringLiteral("The file is read-only.");
        // A memory device such as /dev/full is written in place: replacing it would remove the
        // device. Any other special file is refused: a FIFO would hold the window until read.
        if (!S_ISREG(target.st_mode)) {
            if (!isMemoryDevice(target))
                return NotARegularFile;
            QString reason;
            const std::optional<int> fd = openSheetFile(path, O_WRONLY, reason);
            if (!fd)
                return reason;
            QFile device;
            return failureOf(device.open(*fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFile::AutoCloseHandle)
                                 && device.write(bytes) == bytes.size(),
                             device);
        }
    }
    QSaveFile file(path);
    // The file is replaced through a new file beside it. In a folder the user may not write, an
    // existing file the user may write is written in place instead: its old content is then lost
    // only if that write itself fails.
    file.setDirectWriteFallback(true);
    return failureOf(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit(), file);
}

std::optional<QString> readSheetFile(const QString &path, QString &reason)
{
    const std::optional<int> fd = openSheetFile(path, O_RDONLY, reason);
    if (!fd)
        return std::nullopt;
    QFile file;
    if (!file.open(*fd, QIODevice::ReadOnly, QFile::AutoCloseHandle)) {
        ::close(*fd);
        reason = *failureOf(false, file);
        return std::nullopt;
    }
    // An endless file such as /dev/zero ends here too.
    const QByteArray bytes = file.read(MaxSheetFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        reason = *failureOf(false, file);
        return std::nullopt;
    }
    if (bytes.size() > MaxSheetFileBytes) {
        reason = QStringLiteral("The file is larger than a sheet holds.");
        return std::nullopt;
    }
    QStringDecoder fromUtf8(QStringDecoder::Utf8);
    return QString(fromUtf8(bytes));
}
