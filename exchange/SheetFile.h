#pragma once
// The sheet's files: choosing, writing and reading them.

#include "platform/UserInteraction.h"

#include <QString>
#include <functional>
#include <optional>

class BulkCommand;
class Form1;
class OptionStore;

// Why a file could not be used, in the system's words; nullopt when it could.
using FileFailure = std::optional<QString>;

// Asks for a file, then runs the walk on it as a bulk command. A cancelled
// dialog does nothing; a walk that fails gives the file error message, with
// the path and the reason on a second line, once the screen is restored.
// A save dialog opens in the folder of the last save and proposes a name of
// the date and time; a save done tells the file's name in the status line for
// SavedMessageMs.
void runFileCommand(Form1 &form, UserInteraction &ui, OptionStore &options, FileDialogRequest::Mode mode,
                    const std::function<FileFailure(BulkCommand &bulk, const QString &path)> &walk);
constexpr int SavedMessageMs = 4000;

// A file is replaced only once all its bytes are written; one without write
// permission is never replaced. Nothing waits on a special file: only regular
// files and the memory devices (/dev/null, /dev/zero, /dev/full) are written
// or read.
FileFailure writeSheetFile(const QString &path, const QByteArray &bytes);

// The most Open reads: 40,000 cells of 200 bytes, far more than any saved sheet of readings.
constexpr qint64 MaxSheetFileBytes = 8 * 1024 * 1024;

// The file's whole text, or nullopt when it cannot be read or is larger than
// MaxSheetFileBytes (and then why, in reason).
std::optional<QString> readSheetFile(const QString &path, QString &reason);
