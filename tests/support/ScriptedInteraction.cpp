/*
 * Each call records its request in a public list, then answers from the queue the test filled or
 * with a fixed default. A test queues answers before acting and checks the lists afterwards.
 */
#include "support/ScriptedInteraction.h"

#include <QWidget>

MessageAnswer ScriptedInteraction::messageBox(QWidget *, const QString &text, const QString &title,
                                              MessageIcon icon, MessageButtons buttons)
{
    messages.append({text, title, icon, buttons});
    // The hook runs after this message is recorded but before an answer is taken, so it may still
    // queue the answer.
    if (whileMessageShown)
        whileMessageShown();
    if (messageAnswers.empty())
        return buttons == MessageButtons::YesNoCancel ? MessageAnswer::Cancel
               : buttons == MessageButtons::YesNo     ? MessageAnswer::No
                                                      : MessageAnswer::Ok;
    const MessageAnswer answer = messageAnswers.front();
    messageAnswers.pop_front();
    return answer;
}

std::optional<QString> ScriptedInteraction::fileDialog(QWidget *, const FileDialogRequest &request)
{
    fileRequests.append(request);
    if (fileAnswers.empty())
        return std::nullopt;
    const std::optional<QString> answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

void ScriptedInteraction::setBusy(bool busy)
{
    // Unbounded: an unmatched setBusy(false) drives the depth below zero, which a test can see.
    busyDepth += busy ? 1 : -1;
    busyChanges.append(busy);
}

void ScriptedInteraction::showModal(QWidget *dialog)
{
    modalShows.append(dialog);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
}

NoticeId ScriptedInteraction::showNotice(QWidget *, const QString &text, const QString &title, MessageIcon icon)
{
    notices.append({text, title, icon, true});
    // The first notice gets id 1, so index is id minus one.
    return NoticeId(notices.size());
}

void ScriptedInteraction::closeNotice(NoticeId id)
{
    // Ids of zero or past the last notice are ignored.
    if (id >= 1 && id <= notices.size())
        notices[id - 1].open = false;
}
