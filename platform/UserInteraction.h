#pragma once
// Everything that waits on a person or reaches the desktop goes through here,
// so tests can script the answers instead of driving real dialogs.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <deque>
#include <map>
#include <memory>
#include <optional>

class QWidget;

enum class MessageIcon { None, Warning, Information };
enum class MessageButtons { Ok, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Yes, No, Cancel };
// Names a notice while it may be open; 0 names none.
using NoticeId = int;

struct FileDialogRequest {
    enum class Mode { Save, Open };
    Mode mode = Mode::Save;
    QString title;
    // "Description (patterns)"; "*.*" stands for every file, dot or not. A typed
    // name without a suffix gets the one of a chosen "*.ext" filter.
    QStringList nameFilters;
    int selectedFilter = 0;    // index into nameFilters
    QString folder;            // where it opens; empty: where it opened last
    QString proposedName;      // the name offered in the name field; empty: none
};

class UserInteraction {
public:
    virtual ~UserInteraction() = default;

    // Blocks until the person answers.
    virtual MessageAnswer messageBox(QWidget *parent, const QString &text, const QString &title, MessageIcon icon,
                                     MessageButtons buttons) = 0;
    // The chosen path, or nullopt when the dialog was cancelled.
    virtual std::optional<QString> fileDialog(QWidget *parent, const FileDialogRequest &request) = 0;

    virtual QString clipboardText() = 0;
    virtual void setClipboardText(const QString &text) = 0;

    // The hourglass over the program's windows while a bulk command runs.
    virtual void setBusy(bool busy) = 0;

    // Shows an option dialog modal to its parent window without blocking the caller:
    // serial events keep being handled while it is open.
    virtual void showModal(QWidget *dialog) = 0;

    // Opens a folder in the desktop's file manager.
    virtual void openFolder(const QString &folder) = 0;

    // An OK-only message box that blocks neither the caller nor the windows
    // (menus, the trend stay usable) and that the program may take back with
    // closeNotice once its news is stale. Closing one already closed does nothing.
    virtual NoticeId showNotice(QWidget *parent, const QString &text, const QString &title, MessageIcon icon) = 0;
    virtual void closeNotice(NoticeId id) = 0;

    // An OK-only message box shown from a later turn of the event loop, once every
    // box posted before it has been closed. For handlers that must not wait on a
    // person while work keeps coming (readings, a lost port).
    void postMessage(QWidget *parent, const QString &text, const QString &title, MessageIcon icon);

private:
    struct Posted {
        QPointer<QWidget> parent;
        QString text, title;
        MessageIcon icon;
    };
    struct PostedQueue {
        std::deque<Posted> waiting;
        bool showing = false;
    };
    void showPosted();
    std::shared_ptr<PostedQueue> m_posted = std::make_shared<PostedQueue>();
};

// A request's name filter as Qt's file dialog is given it: the dialog matches
// by the last parenthesised patterns, where "*.*" has become "*".
QString fileDialogNameFilter(const QString &nameFilter);
// The suffix a typed name gets under that filter: "txt" for "*.txt", else none.
QString fileDialogSuffix(const QString &dialogNameFilter);

// The real desktop: Qt message boxes, file dialogs, clipboard and cursor.
class QtUserInteraction : public UserInteraction {
public:
    MessageAnswer messageBox(QWidget *parent, const QString &text, const QString &title, MessageIcon icon,
                             MessageButtons buttons) override;
    std::optional<QString> fileDialog(QWidget *parent, const FileDialogRequest &request) override;
    QString clipboardText() override;
    void setClipboardText(const QString &text) override;
    void setBusy(bool busy) override;
    void showModal(QWidget *dialog) override;
    void openFolder(const QString &folder) override;
    NoticeId showNotice(QWidget *parent, const QString &text, const QString &title, MessageIcon icon) override;
    void closeNotice(NoticeId id) override;

private:
    int m_busyDepth = 0;
    NoticeId m_lastNotice = 0;
    std::map<NoticeId, QPointer<QWidget>> m_notices;
};
