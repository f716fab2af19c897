#pragma once
// The navi folder tree of one login ID (T_NaviFolderMaster). Every statement
// is bound to the login ID.
//
// A folder ID is a path of three-digit groups joined by "-": the roots "000"
// (received messages) and "001" (sent messages), their children "000-000",
// "000-001", … and so on down. StateIndex tells the kind, 0 received and 1
// sent; a folder has the kind of the folder it was made under. Messages move
// only between folders of one kind.
#include <QString>
#include <QVector>

#include "storage/UserWrite.h"

struct NaviFolder
{
    QString id;
    QString name;
    int imageIndex = 1;
    int selectImageIndex = 2;
    int stateIndex = 0;
    int sortNumber = 0;
    bool expand = false;
};

using NewFolderResult = StoredItem<NaviFolder>;

class TableNaviFolderMaster
{
public:
    static QString ReceivedRootId() { return QStringLiteral("000"); }
    static QString SentRootId() { return QStringLiteral("001"); }
    // The six folders every login starts with: 受信 and 送信 with two
    // sub-folders each.
    static const QVector<NaviFolder> &DefaultFolders();
    static bool IsTopLevel(const QString &folderId) { return folderId.size() == 3; }
    // "000-001" -> "000"; a top-level folder has none.
    static QString ParentId(const QString &folderId);

    explicit TableNaviFolderMaster(const QString &loginId);
    virtual ~TableNaviFolderMaster() = default;

    const QString &loginId() const { return m_loginId; }

    // The login's folders ordered by ID (a parent before its children).
    QVector<NaviFolder> Load() const;

    // Stores the six default folders when the login has no folder at all, in
    // one transaction. Returns true when it stored them; throws
    // Db::DatabaseError when they could not be stored (then none is).
    bool EnsureDefaultFolders();

    // Another folder under the same parent has the name (without case).
    bool SiblingNameExists(const QString &folderId, const QString &name) const;
    // The first unused child ID "<parent>-000" … "<parent>-998"; empty when
    // all are taken.
    QString NewChildFolderId(const QString &parentId) const;
    // "新規作成" + n for the smallest n (0 … 998) no folder of the same depth
    // and kind is called; "新規作成998" when all are.
    QString NewFolderName(const QString &folderId, int stateIndex) const;

    // Stores a folder (image 1, selected image 2, expanded) with a fresh
    // UniqueIdName. Refused for an empty or already used ID.
    StoreResult AddFolder(const QString &folderId, const QString &name, int stateIndex);
    // A new sub-folder of `parentId` with the next free ID and default name,
    // of the parent's kind.
    NewFolderResult CreateFolder(const QString &parentId);
    // Refused for a top-level folder, an empty name or a sibling's name; the
    // folder's own name changes nothing.
    StoreResult RenameFolder(const QString &folderId, const QString &name);
    // Deletes a sub-folder that holds neither folders nor messages; refused
    // otherwise, so no message is ever left without its folder.
    StoreResult DeleteFolder(const QString &folderId);

private:
    // Inserts one folder row under a freshly drawn UniqueIdName.
    void insertFolder(const NaviFolder &folder);
    const NaviFolder *find(const QVector<NaviFolder> &folders, const QString &folderId) const;
    // Why a folder cannot be renamed or deleted (no login, not found, top
    // level); the empty text when it can. `verb` is "名前は変更" or "削除".
    QString subFolderProblem(const QVector<NaviFolder> &folders, const QString &folderId, const char *verb) const;

    QString m_loginId;
};
