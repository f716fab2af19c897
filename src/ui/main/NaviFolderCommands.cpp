/*
 * Runs the folder tree's new, rename and delete commands against the tree view, the folder model
 * and the message list model. All three are held by reference, so they must outlive this object.
 * Each command starts from the tree's current index and returns quietly when it is invalid. New
 * and delete also need a loaded login. Questions and warnings go through the replaceable Ask and
 * Warn callbacks set in the constructor.
 */
#include "ui/main/NaviFolderCommands.h"

#include "storage/NaviFolderTreeModel.h"
#include "storage/NaviMessageListModel.h"
#include "storage/TableNaviFolderMaster.h"
#include "ui/main/NaviFolderTreeView.h"
#include "ui/main/ShellPort.h"

#include <QMessageBox>

NaviFolderCommands::NaviFolderCommands(ShellPort &shell, NaviFolderTreeView &tree, NaviFolderTreeModel &folders,
                                       NaviMessageListModel &messages, QObject *parent)
    : QObject(parent), m_shell(shell), m_tree(tree), m_folders(folders), m_messages(messages)
{
    Ask = [this](const QString &question) { return m_shell.Ask(question); };
    Warn = [this](const QString &caption, const QString &text) {
        QMessageBox::warning(m_shell.DialogParent(), caption, text);
    };
}

void NaviFolderCommands::NewFolder()
{
    const QModelIndex parent = m_tree.currentIndex();
    if (!parent.isValid() || m_folders.loginId().isEmpty())
        return;
    // An invalid index from the model means no folder was made, so nothing is expanded or opened
    // for editing.
    const QModelIndex added = m_folders.createFolder(parent);
    if (!added.isValid())
        return;
    // The parent is expanded first so the new child row is visible when it becomes current and its
    // name editor opens.
    m_tree.expand(parent);
    m_tree.setCurrentIndex(added);
    m_tree.edit(added);
}

void NaviFolderCommands::RenameFolder()
{
    const QModelIndex folder = m_tree.currentIndex();
    if (folder.isValid() && !TableNaviFolderMaster::IsTopLevel(m_folders.folderId(folder)))
        m_tree.edit(folder);
}

void NaviFolderCommands::DeleteFolder()
{
    const QModelIndex folder = m_tree.currentIndex();
    if (!folder.isValid() || m_folders.loginId().isEmpty()
        || TableNaviFolderMaster::IsTopLevel(m_folders.folderId(folder)))
        return;
    // Only a leaf can go: a folder with any child rows is refused with a warning before the
    // message check.
    if (m_folders.rowCount(folder) > 0) {
        Warn(QStringLiteral("削除"), QStringLiteral("現在のバージョンでは子フォルダが存在するフォルダは削除できません。"));
        return;
    }
    // The list shows the selected folder's messages (a folder still being
    // read holds many).
    if (m_messages.rowCount() > 0 || m_messages.isReading()) {
        Warn(QStringLiteral("削除"), QStringLiteral("現在のバージョンではフォルダにメッセージが存在する場合は削除できません。"));
        return;
    }
    if (Ask(QStringLiteral("フォルダを削除しますか？")))
        m_folders.deleteFolder(folder);
}
