#pragma once
// The sheet's files: the file dialogs' request, reading and writing, and the
// file error message.

#include "platform/UserInteraction.h"

#include <QString>
#include <optional>

class QWidget;

FileDialogRequest sheetFileRequest(FileDialogRequest::Mode mode);

// UTF-8 without a byte order mark. A file is replaced only once the whole text
// is written; one without write permission is never replaced.
bool writeSheetFile(const QString &path, const QString &text);

// The file's whole text, or nullopt when it cannot be read.
std::optional<QString> readSheetFile(const QString &path);

void showFileError(UserInteraction &ui, QWidget *parent);
