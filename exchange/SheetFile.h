#pragma once
// The sheet's files: choosing, writing and reading them.

#include "platform/UserInteraction.h"

#include <QString>
#include <functional>
#include <optional>

class BulkCommand;
class Form1;

// Asks for a file, then runs the walk on it as a bulk command. A cancelled
// dialog does nothing; a walk that fails gives the file error message once
// the screen is restored.
void runFileCommand(Form1 &form, UserInteraction &ui, FileDialogRequest::Mode mode,
                    const std::function<bool(BulkCommand &bulk, const QString &path)> &walk);

// UTF-8 without a byte order mark. A file is replaced only once the whole text
// is written; one without write permission is never replaced.
bool writeSheetFile(const QString &path, const QString &text);

// The file's whole text, or nullopt when it cannot be read.
std::optional<QString> readSheetFile(const QString &path);
