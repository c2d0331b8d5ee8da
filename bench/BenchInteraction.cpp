/*
 * Answers dialogs without waiting: each message box is counted, optionally kept, passed to the
 * hook, and answered Yes or Ok; a file dialog returns the preset path for its mode.
 */
#include "bench/BenchInteraction.h"

MessageAnswer BenchInteraction::messageBox(QWidget *, const QString &text, const QString &, MessageIcon,
                                           MessageButtons buttons)
{
    ++messageCount;
    if (keepMessages)
        messages.append(text);
    if (whileMessageShown)
        whileMessageShown(text);
    return buttons == MessageButtons::YesNoCancel ? MessageAnswer::Yes : MessageAnswer::Ok;
}

std::optional<QString> BenchInteraction::fileDialog(QWidget *, const FileDialogRequest &request)
{
    return request.mode == FileDialogRequest::Mode::Save ? savePath : openPath;
}
