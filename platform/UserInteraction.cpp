/*
 * Shows message boxes, file dialogs and notices, and handles the clipboard, the busy cursor and
 * folders through Qt. postMessage queues messages and shows them one after another from a later
 * turn of the event loop. setBusy keeps a depth that messageBox reads to show an arrow over its
 * buttons. showNotice keeps non-modal boxes by id until closeNotice or their own closing.
 */
#include "platform/UserInteraction.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QUrl>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

void UserInteraction::postMessage(QWidget *parent, const QString &text, const QString &title, MessageIcon icon)
{
    m_posted->waiting.push_back({parent, text, title, icon});
    // Only a message entering an empty, idle queue schedules a showing. Later messages are picked
    // up by the loop already scheduled or running.
    if (m_posted->showing || m_posted->waiting.size() > 1)
        return;
    // The weak pointer makes the timer do nothing if the queue is destroyed before it fires.
    std::weak_ptr<PostedQueue> alive = m_posted;
    QTimer::singleShot(0, [this, alive] {
        if (!alive.expired())
            showPosted();
    });
}

void UserInteraction::showPosted()
{
    PostedQueue &queue = *m_posted;
    queue.showing = true;
    while (!queue.waiting.empty()) {
        // The message stays at the front while its box is open. Messages posted meanwhile
        // therefore see a busy queue and only append; it is popped once the box closes.
        const Posted message = queue.waiting.front();
        messageBox(message.parent, message.text, message.title, message.icon, MessageButtons::Ok);
        queue.waiting.pop_front();
    }
    queue.showing = false;
}

namespace {
QMessageBox::Icon boxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Information: return QMessageBox::Information;
    // None, and any value not listed, gives a box with no icon.
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

MessageAnswer QtUserInteraction::messageBox(QWidget *parent, const QString &text, const QString &title,
                                            MessageIcon icon, MessageButtons buttons)
{
    QMessageBox box(parent);
    box.setText(text);
    box.setWindowTitle(title);
    box.setIcon(boxIcon(icon));
    if (buttons == MessageButtons::YesNoCancel) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
    } else if (buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    // A busy pointer set by the caller must not hide the box's buttons' pointer.
    const bool wasBusy = m_busyDepth > 0;
    if (wasBusy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int answer = box.exec();
    if (wasBusy)
        QApplication::restoreOverrideCursor();
    switch (answer) {
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    // Without a button answer, the box's least committing choice is returned.
    default:
        // Closed by its close box or Escape.
        return buttons == MessageButtons::YesNoCancel ? MessageAnswer::Cancel
               : buttons == MessageButtons::YesNo     ? MessageAnswer::No
                                                      : MessageAnswer::Ok;
    }
}

namespace {
QStringList filterPatterns(const QString &nameFilter)
{
    const qsizetype open = nameFilter.lastIndexOf(u'(');
    if (open < 0 || !nameFilter.endsWith(u')'))
        return {};
    // The last parenthesised group is split at spaces: "Text (*.txt *.log)" gives *.txt and *.log.
    // Without a closing group the list is empty.
    return nameFilter.mid(open + 1, nameFilter.size() - open - 2).split(u' ', Qt::SkipEmptyParts);
}

} // namespace

// Qt's "*.*" needs a dot. The dialog hides the patterns it filters by and shows
// the description with the patterns as the request wrote them.
QString fileDialogNameFilter(const QString &nameFilter)
{
    QStringList patterns = filterPatterns(nameFilter);
    for (QString &pattern : patterns)
        if (pattern == QStringLiteral("*.*"))
            pattern = QStringLiteral("*");
    // "All files (*.*)" becomes "All files (*.*) (*)". Qt filters by the appended group, which is
    // the one filterPatterns reads later.
    return nameFilter + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

QString fileDialogSuffix(const QString &dialogFilter)
{
    const QStringList patterns = filterPatterns(dialogFilter);
    if (patterns.size() != 1 || !patterns.constFirst().startsWith(QStringLiteral("*.")))
        return {};
    const QString suffix = patterns.constFirst().mid(2);
    // A suffix comes only from a single "*.ext" pattern without wildcards: "(*.txt)" gives txt,
    // while "(*)" or "(*.t?t)" gives none.
    return suffix.contains(u'*') || suffix.contains(u'?') ? QString() : suffix;
}

std::optional<QString> QtUserInteraction::fileDialog(QWidget *parent, const FileDialogRequest &request)
{
    QFileDialog dialog(parent, request.title);
    const bool save = request.mode == FileDialogRequest::Mode::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    QStringList filters;
    for (const QString &nameFilter : request.nameFilters)
        filters.append(fileDialogNameFilter(nameFilter));
    dialog.setNameFilters(filters);
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString &filter) { dialog.setDefaultSuffix(fileDialogSuffix(filter)); });
    // An index out of range is ignored, leaving the dialog's own first filter.
    if (request.selectedFilter >= 0 && request.selectedFilter < filters.size())
        dialog.selectNameFilter(filters.at(request.selectedFilter));
    dialog.setDefaultSuffix(fileDialogSuffix(dialog.selectedNameFilter()));
    if (!request.folder.isEmpty())
        dialog.setDirectory(request.folder);
    if (!request.proposedName.isEmpty())
        dialog.selectFile(request.proposedName);
    // A cancelled dialog, or one accepted with no file, gives nullopt.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

QString QtUserInteraction::clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

void QtUserInteraction::setClipboardText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

void QtUserInteraction::setBusy(bool busy)
{
    if (busy) {
        // Each busy call pushes one override cursor. The depth keeps an unmatched false from
        // popping cursors pushed elsewhere.
        ++m_busyDepth;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (m_busyDepth > 0) {
        --m_busyDepth;
        QApplication::restoreOverrideCursor();
    }
}

void QtUserInteraction::showModal(QWidget *dialog)
{
    // The dialog is shown without blocking and is modal only to its parent window.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void QtUserInteraction::openFolder(const QString &folder)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

NoticeId QtUserInteraction::showNotice(QWidget *parent, const QString &text, const QString &title, MessageIcon icon)
{
    auto *box = new QMessageBox(boxIcon(icon), title, text, QMessageBox::Ok, parent);
    // A message box is modal from birth; both settings are needed to undo that.
    box->setModal(false);
    box->setWindowModality(Qt::NonModal);
    // Qt deletes the box when it closes. Its entry in m_notices then reads as null.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
    const NoticeId id = ++m_lastNotice;
    m_notices[id] = box;
    // Entries for boxes already closed and deleted are pruned here, so the map holds only open
    // notices.
    for (auto it = m_notices.begin(); it != m_notices.end();)
        it = it->second.isNull() ? m_notices.erase(it) : std::next(it);
    return id;
}

void QtUserInteraction::closeNotice(NoticeId id)
{
    const auto it = m_notices.find(id);
    if (it == m_notices.end())
        return;
    // An unknown id is ignored. A box that already closed is not closed again, but its entry is
    // still erased.
    if (QWidget *box = it->second)
        box->close();
    m_notices.erase(it);
}
