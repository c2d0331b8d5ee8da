#pragma once
// The person at the desk, scripted: records what the program asked and gives
// the answers the test queued. Never blocks.

#include "platform/UserInteraction.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

class ScriptedInteraction : public UserInteraction {
public:
    struct Message {
        QString text;
        QString title;
        MessageIcon icon;
        MessageButtons buttons;
    };

    MessageAnswer messageBox(QWidget *parent, const QString &text, const QString &title, MessageIcon icon,
                             MessageButtons buttons) override;
    std::optional<QString> fileDialog(QWidget *parent, const FileDialogRequest &request) override;
    QString clipboardText() override { return clipboard; }
    void setClipboardText(const QString &text) override { clipboard = text; }
    void setBusy(bool busy) override;
    void showModal(QWidget *dialog) override;
    void openFolder(const QString &folder) override { openedFolders.append(folder); }
    // A notice's id is its place in notices, plus one.
    NoticeId showNotice(QWidget *parent, const QString &text, const QString &title, MessageIcon icon) override;
    void closeNotice(NoticeId id) override;

    // Answers, taken in order; a message box with none queued answers Ok (or No, or Cancel).
    std::deque<MessageAnswer> messageAnswers;
    // Paths for file dialogs; nullopt means the person cancels.
    std::deque<std::optional<QString>> fileAnswers;
    // Runs while a message box is "open", as events handled meanwhile would.
    std::function<void()> whileMessageShown;

    QList<Message> messages;
    struct Notice {
        QString text;
        QString title;
        MessageIcon icon;
        bool open; // until the program closes it (a test may close it as the person would)
    };
    QList<Notice> notices;
    QList<FileDialogRequest> fileRequests;
    QString clipboard;
    int busyDepth = 0;
    QList<bool> busyChanges;
    QList<QWidget *> modalShows;
    QStringList openedFolders;
};
