#pragma once
// The desk as the benchmark needs it: the real clipboard and busy pointer, but
// message boxes and file dialogs answered at once, so nothing waits on a person.

#include "platform/UserInteraction.h"

#include <QStringList>
#include <functional>

class BenchInteraction : public QtUserInteraction {
public:
    // Every message box is answered Yes (or Ok) and kept in messages.
    MessageAnswer messageBox(QWidget *parent, const QString &text, const QString &title, MessageIcon icon,
                             MessageButtons buttons) override;
    // A Save dialog chooses savePath, an Open dialog openPath.
    std::optional<QString> fileDialog(QWidget *parent, const FileDialogRequest &request) override;

    // Runs while a message box is up, as its own event loop would (a person reading it).
    std::function<void(const QString &text)> whileMessageShown;
    // Without it, only the number of message boxes is kept.
    bool keepMessages = true;
    int messageCount = 0;

    QString savePath;
    QString openPath;
    QStringList messages;
};
