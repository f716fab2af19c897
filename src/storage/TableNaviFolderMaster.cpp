#include "storage/TableNaviFolderMaster.h"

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

StoreResult refused(const QString &message)
{
    return StoreResult{false, 0, message};
}

} // namespace

const QVector<NaviFolder> &TableNaviFolderMaster::DefaultFolders()
{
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
    return IsTopLevel(folderId) ? QString() : folderId.left(folderId.size() - 4);
}

TableNaviFolderMaster::TableNaviFolderMaster(const QString &loginId) : m_loginId(loginId) {}

QVector<NaviFolder> TableNaviFolderMaster::Load() const
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "SELECT ID,Name,ImageIndex,SelectImageIndex,StateIndex,SortNumber,ExpandFlg "
        "FROM T_NaviFolderMaster WHERE LoginId=:DATA_LOGINID ORDER BY ID"));
    q.bindValue(QStringLiteral(":DATA_LOGINID"), m_loginId);
    Db::Exec(q);
    QVector<NaviFolder> folders;
    while (q.next())
        folders.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toInt(),
                        q.value(4).toInt(), q.value(5).toInt(), q.value(6).toBool()});
    return folders;
}

const NaviFolder *TableNaviFolderMaster::find(const QVector<NaviFolder> &folders, const QString &folderId) const
{
    for (const NaviFolder &f : folders)
        if (f.id == folderId)
            return &f;
    return nullptr;
}

void TableNaviFolderMaster::insertFolder(const NaviFolder &folder)
{
    QSqlQuery count = Db::CreateQuery(QStringLiteral(
        "SELECT COUNT(*) AS Cnt FROM T_NaviFolderMaster WHERE UniqueIdName=:DATA_UNIQUE_ID_NAME"));
    const QString unique = IdDraw::DrawUnused([] { return Db::RandomDigits(10); }, count,
                                              QStringLiteral(":DATA_UNIQUE_ID_NAME"));
    if (unique.isEmpty())
        throw Db::DatabaseError(QStringLiteral("フォルダの識別番号を決められませんでした。").toStdString());
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "INSERT INTO T_NaviFolderMaster "
        "(ID,Name,ImageIndex,SelectImageIndex,StateIndex,SortNumber,ExpandFlg,LoginId,UniqueIdName) "
        "VALUES(:DATA_ID,:DATA_NAME,:DATA_IMAGE_INDEX,:DATA_SELECT_IMAGE_INDEX,:DATA_STATE_INDEX,"
        ":DATA_SORT_NUMBER,:DATA_EXPAND_FLG,:DATA_LOGINID,:DATA_UNIQUE_ID_NAME)"));
    q.bindValue(QStringLiteral(":DATA_ID"), folder.id);
    q.bindValue(QStringLiteral(":DATA_NAME"), folder.name);
    q.bindValue(QStringLiteral(":DATA_IMAGE_INDEX"), folder.imageIndex);
    q.bindValue(QStringLiteral(":DATA_SELECT_IMAGE_INDEX"), folder.selectImageIndex);
    q.bindValue(QStringLiteral(":DATA_STATE_INDEX"), folder.stateIndex);
    q.bindValue(QStringLiteral(":DATA_SORT_NUMBER"), folder.sortNumber);
    q.bindValue(QStringLiteral(":DATA_EXPAND_FLG"), folder.expand);
    q.bindValue(QStringLiteral(":DATA_LOGINID"), m_loginId);
    q.bindValue(QStringLiteral(":DATA_UNIQUE_ID_NAME"), unique);
    Db::Exec(q);
}

bool TableNaviFolderMaster::EnsureDefaultFolders()
{
    if (m_loginId.isEmpty())
        return false;
    bool created = false;
    const StoreResult r = UserWrite::Run([&](StoreResult &result) {
        QSqlQuery any = Db::CreateQuery(QStringLiteral(
            "SELECT ImageIndex FROM T_NaviFolderMaster WHERE LoginId=:DATA_LOGINID"));
        any.bindValue(QStringLiteral(":DATA_LOGINID"), m_loginId);
        Db::Exec(any);
        if (any.next())
            return QString();  // the login has folders already
        any.finish();
        for (const NaviFolder &f : DefaultFolders())
            insertFolder(f);
        result.rows = int(DefaultFolders().size());
        created = true;
        return QString();
    });
    if (!r.ok)
        throw Db::DatabaseError(r.message.toStdString());
    return created;
}

bool TableNaviFolderMaster::SiblingNameExists(const QString &folderId, const QString &name) const
{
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
        const QString candidate = parentId + QLatin1Char('-') + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
        if (!used.contains(candidate))
            return candidate;
    }
    return QString();
}

QString TableNaviFolderMaster::NewFolderName(const QString &folderId, int stateIndex) const
{
    QSet<QString> used;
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
    if (folderId.isEmpty())
        return refused(QStringLiteral("フォルダの数が上限に達しているため、これ以上フォルダを作れません。"));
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
    if (m_loginId.isEmpty()) {
        out.result.message = noLoginMessage();
        return out;
    }
    const QVector<NaviFolder> folders = Load();
    const NaviFolder *parent = find(folders, parentId);
    if (!parent) {
        out.result.message = folderMissingMessage(parentId);
        return out;
    }
    NaviFolder f;
    f.id = NewChildFolderId(parentId);
    f.name = NewFolderName(f.id, parent->stateIndex);
    f.stateIndex = parent->stateIndex;
    f.expand = true;
    out.result = AddFolder(f.id, f.name, f.stateIndex);
    if (out.result.ok)
        out.folder = f;
    return out;
}

StoreResult TableNaviFolderMaster::RenameFolder(const QString &folderId, const QString &name)
{
    if (m_loginId.isEmpty())
        return refused(noLoginMessage());
    const QVector<NaviFolder> folders = Load();
    const NaviFolder *folder = find(folders, folderId);
    if (!folder)
        return refused(folderMissingMessage(folderId));
    if (IsTopLevel(folderId))
        return refused(QStringLiteral("「%1」フォルダの名前は変更できません。").arg(folder->name));
    if (name.isEmpty())
        return refused(QStringLiteral("フォルダ名を入力してください。"));
    if (name == folder->name)
        return StoreResult{true, 0, QString()};
    if (SiblingNameExists(folderId, name))
        return refused(QStringLiteral("同じ階層に「%1」というフォルダが既にあります。別の名前を入力してください。").arg(name));
    return UserWrite::Run([&](StoreResult &r) {
        QSqlQuery q = Db::CreateQuery(QStringLiteral(
            "UPDATE T_NaviFolderMaster SET Name=:DATA_NAME WHERE ID=:DATA_ID AND LoginId=:DATA_LOGINID"));
        q.bindValue(QStringLiteral(":DATA_NAME"), name);
        q.bindValue(QStringLiteral(":DATA_ID"), folderId);
        q.bindValue(QStringLiteral(":DATA_LOGINID"), m_loginId);
        Db::Exec(q);
        r.rows = q.numRowsAffected();
        return QString();
    });
}

StoreResult TableNaviFolderMaster::DeleteFolder(const QString &folderId)
{
    if (m_loginId.isEmpty())
        return refused(noLoginMessage());
    const QVector<NaviFolder> folders = Load();
    const NaviFolder *folder = find(folders, folderId);
    if (!folder)
        return refused(folderMissingMessage(folderId));
    if (IsTopLevel(folderId))
        return refused(QStringLiteral("「%1」フォルダは削除できません。").arg(folder->name));
    for (const NaviFolder &f : folders)
        if (f.id.startsWith(folderId + QLatin1Char('-')))
            return refused(QStringLiteral("現在のバージョンでは子フォルダが存在するフォルダは削除できません。"));
    return UserWrite::Run([&](StoreResult &r) {
        QSqlQuery messages = Db::CreateQuery(QStringLiteral(
            "SELECT COUNT(*) FROM T_Navi WHERE LoginId=:DATA_LOGINID AND FolderID=:DATA_FOLDER_ID"));
        messages.bindValue(QStringLiteral(":DATA_LOGINID"), m_loginId);
        messages.bindValue(QStringLiteral(":DATA_FOLDER_ID"), folderId);
        Db::Exec(messages);
        if (messages.next() && messages.value(0).toInt() > 0)
            return QStringLiteral("現在のバージョンではフォルダにメッセージが存在する場合は削除できません。");
        messages.finish();
        QSqlQuery q = Db::CreateQuery(QStringLiteral(
            "DELETE FROM T_NaviFolderMaster WHERE ID=:DATA_ID AND LoginId=:DATA_LOGINID"));
        q.bindValue(QStringLiteral(":DATA_ID"), folderId);
        q.bindValue(QStringLiteral(":DATA_LOGINID"), m_loginId);
        Db::Exec(q);
        r.rows = q.numRowsAffected();
        return QString();
    });
}
