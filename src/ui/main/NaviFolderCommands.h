#pragma once
// The folder commands of the navi tab's tree: a new sub-folder under the
// selected folder (its name opened for editing at once), renaming a
// sub-folder (also F2), and deleting an empty sub-folder (also the Delete
// key). Top-level folders are neither renamed nor deleted; the database
// refuses what the tree would otherwise allow, and the refusal is reported.
#include <QObject>
#include <QString>

#include <functional>

class NaviFolderTreeModel;
class NaviFolderTreeView;
class NaviMessageListModel;
class ShellPort;

class NaviFolderCommands : public QObject
{
    Q_OBJECT
public:
    NaviFolderCommands(ShellPort &shell, NaviFolderTreeView &tree, NaviFolderTreeModel &folders,
                       NaviMessageListModel &messages, QObject *parent = nullptr);

    // The OK/Cancel question and the warning box; the shell's unless
    // replaced (tests).
    std::function<bool(const QString &question)> Ask;
    std::function<void(const QString &caption, const QString &text)> Warn;

    // "フォルダ新規作成(&N)".
    void NewFolder();
    // "フォルダ名変更(&R)".
    void RenameFolder();
    // "フォルダ削除(&D)".
    void DeleteFolder();

private:
    ShellPort &m_shell;
    NaviFolderTreeView &m_tree;
    NaviFolderTreeModel &m_folders;
    NaviMessageListModel &m_messages;
};
