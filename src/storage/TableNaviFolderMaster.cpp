/*
 * Keeps the navi folder tree of one login ID in T_NaviFolderMaster. Load reads the login's rows,
 * and the checks (find, subFolderProblem, SiblingNameExists, NewChildFolderId, NewFolderName) work
 * on that list in memory before any write. Writes go through UserWrite::Run or RunStatement, and
 * each row this file inserts passes through insertFolder, which draws a UniqueIdName not yet in
 * the table. CreateFolder chains NewChildFolderId, NewFolderName and AddFolder, so the reads that
 * pick the ID and name come before the single insert.
 */
#include "storage/TableNaviFolderMaster.h"

#include "storage/BoundQuery.h"
#include "storage/Database.h"
#include "storage/IdDraw.h"

#include <QSet>
#include <QSqlQuery>
#include <QVariant>

namespace {

QString noLoginMessage()
{
    return QStringLiteral("ログインしていないため、フォルダを変更できません。");
}

QString folderMissingMessage(const QString &folderId)
{
    return QStringLiteral("フォルダ（ID %1）が見つかりません。").arg(folderId);
}

// A refusal stores nothing: ok false, zero rows and the message for the user.
StoreResult refused(const QString &message)
{
    return StoreResult{false, 0, message};
}

} // namespace

const QVector<NaviFolder> &TableNaviFolderMaster::DefaultFolders()
{
    // Built once on the first call. The fields follow NaviFolder's order (id, name, image,
    // selected image, kind, sort number, expanded), so each sub-folder carries the kind of its
    // root, 0 under "000" and 1 under "001".
    static const QVector<NaviFolder> folders = {
        {QStringLiteral("000"), QStringLiteral("受信"), 0, 0, 0, 1, true},
        {QStringLiteral("000-000"), QStringLiteral("受信_その他1"), 1, 2, 0, 2, false},
        {QStringLiteral("000-001"), QStringLiteral("受信_その他2"), 1, 2, 0, 3, false},
        {QStringLiteral("001"), QStringLiteral("送信"), 3, 3, 1, 4, true},
        {QStringLiteral("001-000"), QStringLiteral("送信_その他1"), 1, 2, 1, 5, false},
        {QStringLiteral("001-001"), QStringLiteral("送信_その他2"), 1, 2, 1, 6, false},
    };
    return folders;
}

QString TableNaviFolderMaster::ParentId(const QString &folderId)
{
    // Drops the last "-" and three digits: "000-001-002" has 11 characters, left(7) gives
    // "000-001".
    return IsTopLevel(folderId) ? QString() : folderId.left(folderId.size() - 4);
}

TableNaviFolderMaster::TableNaviFolderMaster(const QString &loginId) : m_loginId(loginId) {}

QVector<NaviFolder> TableNaviFolderMaster::Load() const
{
    // Ordering by the ID text gives "000", "000-000", "000-001", "001", …, because a child's ID
    // begins with its parent's.
    QSqlQuery q = BoundQuery::Run(QStringLiteral("SELECT ID,Name,ImageIndex,SelectImageIndex,StateIndex,SortNumber,ExpandFlg "
                                                 "FROM T_NaviFolderMaster WHERE LoginId=:DATA_LOGINID ORDER BY ID"),
                                  {{":DATA_LOGINID", m_loginId}});
    QVector<NaviFolder> folders;
    while (q.next())
        folders.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toInt(),
                        q.value(4).toInt(), q.value(5).toInt(), q.value(6).toBool()});
    return folders;
}

const NaviFolder *TableNaviFolderMaster::find(const QVector<NaviFolder> &folders, const QString &folderId) const
{
    // The pointer points into `folders`, so it is valid only while that vector lives and stays
    // unchanged.
    for (const NaviFolder &f : folders)
        if (f.id == folderId)
            return &f;
    return nullptr;
}

QString TableNaviFolderMaster::subFolderProblem(const QVector<NaviFolder> &folders, const QString &folderId,
                                                const char *verb) const
{
    // The first failing check gives the message: no login, then a missing folder, then a top-level
    // one.
    if (m_loginId.isEmpty())
        return noLoginMessage();
    const NaviFolder *folder = find(folders, folderId);
    if (!folder)
        return folderMissingMessage(folderId);
    if (IsTopLevel(folderId))
        return QStringLiteral("「%1」フォルダの%2できません。").arg(folder->name, QString::fromUtf8(verb));
    return QString();
}

void TableNaviFolderMaster::insertFolder(const NaviFolder &folder)
{
    // The count has no LoginId condition, so a UniqueIdName is unused across all logins; the one
    // prepared query is reused for each candidate DrawUnused binds at :DATA_UNIQUE_ID_NAME.
    QSqlQuery count = Db::CreateQuery(QStringLiteral(
        "SELECT COUNT(*) AS Cnt FROM T_NaviFolderMaster WHERE UniqueIdName=:DATA_UNIQUE_ID_NAME"));
    const QString unique = IdDraw::DrawUnused([] { return Db::RandomDigits(10); }, count,
                                              QStringLiteral(":DATA_UNIQUE_ID_NAME"));
    // An empty draw is thrown as an error rather than inserting a row without a UniqueIdName.
    if (unique.isEmpty())
        throw Db::DatabaseError(QStringLiteral("フォルダの識別番号を決められませんでした。").toStdString());
    // LoginId always comes from this object, whatever login the NaviFolder was read from.
    BoundQuery::Run(QStringLiteral("INSERT INTO T_NaviFolderMaster "
                                   "(ID,Name,ImageIndex,SelectImageIndex,StateIndex,SortNumber,ExpandFlg,LoginId,UniqueIdName) "
                                   "VALUES(:DATA_ID,:DATA_NAME,:DATA_IMAGE_INDEX,:DATA_SELECT_IMAGE_INDEX,:DATA_STATE_INDEX,"
                                   ":DATA_SORT_NUMBER,:DATA_EXPAND_FLG,:DATA_LOGINID,:DATA_UNIQUE_ID_NAME)"),
                    {{":DATA_ID", folder.id},
                     {":DATA_NAME", folder.name},
                     {":DATA_IMAGE_INDEX", folder.imageIndex},
                     {":DATA_SELECT_IMAGE_INDEX", folder.selectImageIndex},
                     {":DATA_STATE_INDEX", folder.stateIndex},
                     {":DATA_SORT_NUMBER", folder.sortNumber},
                     {":DATA_EXPAND_FLG", folder.expand},
                     {":DATA_LOGINID", m_loginId},
                     {":DATA_UNIQUE_ID_NAME", unique}});
}

bool TableNaviFolderMaster::EnsureDefaultFolders()
{
    if (m_loginId.isEmpty())
        return false;
    bool created = false;
    const StoreResult r = UserWrite::Run([&](StoreResult &result) {
        QSqlQuery any = BoundQuery::Run(QStringLiteral("SELECT ImageIndex FROM T_NaviFolderMaster WHERE LoginId=:DATA_LOGINID"),
                                        {{":DATA_LOGINID", m_loginId}});
        // Any single row stops it, so a login with even one folder never gets the defaults added.
        if (any.next())
            return QString();  // the login has folders already
        // The SELECT is closed before the inserts run on the same connection.
        any.finish();
        for (const NaviFolder &f : DefaultFolders())
            insertFolder(f);
        result.rows = int(DefaultFolders().size());
        created = true;
        return QString();
    });
    // A failed store becomes an exception, so a caller sees true only when all six rows were
    // stored.
    if (!r.ok)
        throw Db::DatabaseError(r.message.toStdString());
    return created;
}

bool TableNaviFolderMaster::SiblingNameExists(const QString &folderId, const QString &name) const
{
    // Keeps the parent part with its trailing "-": "000-001" gives "000-", and siblings are the
    // other IDs of the same length starting with it. For a top-level ID the prefix is empty, so
    // every other top-level folder counts.
    const QString prefix = folderId.left(folderId.size() - 3);
    const QString folded = name.toCaseFolded();
    for (const NaviFolder &f : Load()) {
        if (f.id != folderId && f.id.size() == folderId.size() && f.id.startsWith(prefix)
            && f.name.toCaseFolded() == folded)
            return true;
    }
    return false;
}

QString TableNaviFolderMaster::NewChildFolderId(const QString &parentId) const
{
    QSet<QString> used;
    for (const NaviFolder &f : Load())
        used.insert(f.id);
    for (int n = 0; n <= 998; ++n) {
        // The number is padded to three digits: n = 5 under "000" gives "000-005".
        const QString candidate = parentId + QLatin1Char('-') + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
        if (!used.contains(candidate))
            return candidate;
    }
    // AddFolder refuses this empty ID with the message that the folder limit is reached.
    return QString();
}

QString TableNaviFolderMaster::NewFolderName(const QString &folderId, int stateIndex) const
{
    QSet<QString> used;
    // Names are collected over the whole tree at the same depth and kind, not only among siblings:
    // a "新規作成0" under "000-000" makes a new child of "000-001" get "新規作成1".
    for (const NaviFolder &f : Load())
        if (f.id.size() == folderId.size() && f.stateIndex == stateIndex)
            used.insert(f.name.toCaseFolded());
    QString candidate;
    for (int n = 0; n <= 998; ++n) {
        candidate = QStringLiteral("新規作成") + QString::number(n);
        if (!used.contains(candidate.toCaseFolded()))
            break;
    }
    return candidate;
}

StoreResult TableNaviFolderMaster::AddFolder(const QString &folderId, const QString &name, int stateIndex)
{
    if (m_loginId.isEmpty())
        return refused(noLoginMessage());
    // An empty ID is what NewChildFolderId returns when all 999 child IDs are taken.
    if (folderId.isEmpty())
        return refused(QStringLiteral("フォルダの数が上限に達しているため、これ以上フォルダを作れません。"));
    // The existence check reads outside the write; only the insert runs inside UserWrite::Run.
    if (find(Load(), folderId))
        return refused(QStringLiteral("フォルダ（ID %1）は既にあります。").arg(folderId));
    return UserWrite::Run([&](StoreResult &r) {
        NaviFolder f;
        f.id = folderId;
        f.name = name;
        f.stateIndex = stateIndex;
        f.expand = true;
        insertFolder(f);
        r.rows = 1;
        return QString();
    });
}

NewFolderResult TableNaviFolderMaster::CreateFolder(const QString &parentId)
{
    NewFolderResult out;
    const QVector<NaviFolder> folders = Load();
    const NaviFolder *parent = find(folders, parentId);
    // With an empty login Load finds no rows, so parent is also null; the no-login message is
    // chosen first.
    if (m_loginId.isEmpty() || !parent) {
        out.result.message = m_loginId.isEmpty() ? noLoginMessage() : folderMissingMessage(parentId);
        return out;
    }
    NaviFolder f;
    f.id = NewChildFolderId(parentId);
    // The name is picked for the new ID's depth and the parent's kind, the same kind the folder is
    // stored with.
    f.name = NewFolderName(f.id, parent->stateIndex);
    f.stateIndex = parent->stateIndex;
    f.expand = true;
    // AddFolder repeats the login and ID checks; item is filled only on success, so a refused
    // result carries a default NaviFolder.
    out.result = AddFolder(f.id, f.name, f.stateIndex);
    if (out.result.ok)
        out.item = f;
    return out;
}

StoreResult TableNaviFolderMaster::RenameFolder(const QString &folderId, const QString &name)
{
    const QVector<NaviFolder> folders = Load();
    const QString problem = subFolderProblem(folders, folderId, "名前は変更");
    if (!problem.isEmpty())
        return refused(problem);
    if (name.isEmpty())
        return refused(QStringLiteral("フォルダ名を入力してください。"));
    // find cannot return null here, since subFolderProblem has already found the folder in the
    // same list.
    if (name == find(folders, folderId)->name)
        return StoreResult{true, 0, QString()};
    // SiblingNameExists skips the folder's own ID, so changing only the case of its own name
    // passes, while a sibling's name in any case is refused.
    if (SiblingNameExists(folderId, name))
        return refused(QStringLiteral("同じ階層に「%1」というフォルダが既にあります。別の名前を入力してください。").arg(name));
    return UserWrite::RunStatement(
        QStringLiteral("UPDATE T_NaviFolderMaster SET Name=:DATA_NAME WHERE ID=:DATA_ID AND LoginId=:DATA_LOGINID"),
        {{":DATA_NAME", name}, {":DATA_ID", folderId}, {":DATA_LOGINID", m_loginId}});
}

StoreResult TableNaviFolderMaster::DeleteFolder(const QString &folderId)
{
    const QVector<NaviFolder> folders = Load();
    const QString problem = subFolderProblem(folders, folderId, "削除は");
    if (!problem.isEmpty())
        return refused(problem);
    // Any ID starting with folderId + "-" is a descendant at any depth, so a folder with
    // grandchildren is refused as well.
    for (const NaviFolder &f : folders)
        if (f.id.startsWith(folderId + QLatin1Char('-')))
            return refused(QStringLiteral("現在のバージョンでは子フォルダが存在するフォルダは削除できません。"));
    return UserWrite::Run([&](StoreResult &r) {
        const BoundQuery::Values folder = {{":DATA_ID", folderId}, {":DATA_LOGINID", m_loginId}};
        // The message count and the delete run inside the same write; returning this text ends the
        // work before the DELETE runs.
        if (BoundQuery::Count(QStringLiteral("SELECT COUNT(*) FROM T_Navi WHERE LoginId=:DATA_LOGINID AND FolderID=:DATA_ID"),
                              folder)
            > 0)
            return QStringLiteral("現在のバージョンではフォルダにメッセージが存在する場合は削除できません。");
        // rows is 1 when the folder's row was deleted, 0 when none matched.
        r.rows = BoundQuery::Run(QStringLiteral("DELETE FROM T_NaviFolderMaster WHERE ID=:DATA_ID AND LoginId=:DATA_LOGINID"),
                                 folder)
                     .numRowsAffected();
        return QString();
    });
}
