/*
 * Stores the navi templates and their folders as a tree in T_NaviTemplate, where each row names
 * its parent and carries two sort numbers. Reads come back either in SortNumber order or as a
 * depth-first tree order. Every change to the shape (insert, remove, move) loads a
 * NaviTemplateShape, edits it in memory and calls Store inside a transaction, so sibling numbers
 * close gaps and take in new nodes. Name checks, renaming and the flag columns are handled by
 * TemplateTables and TemplateFlagColumns.
 */
#include "storage/NaviTemplateTable.h"

#include "storage/Database.h"
#include "storage/NaviTemplateShape.h"
#include "storage/SqlTransaction.h"
#include "storage/TemplateTables.h"

#include <QSet>
#include <QSqlQuery>
#include <QVariant>

#include <functional>

namespace {

const char *const kColumns =
    "NaviTemplateId,ParentId,SaveName,FolderFlg,Subject,Message,"
    "FirstFlg,PaymentFlg,ReceiptFlg,EvaluationFlg,EndFlg,"
    "SortNumber,SerialSortNumber,ExpandFlg,IconFilePath";

// Column positions follow kColumns: the five flag columns occupy 6 to 10, so the sort numbers
// start at 11. A folder's NULL Subject reads as 0.
NaviTemplateRow readRow(const QSqlQuery &q)
{
    NaviTemplateRow r;
    r.id = q.value(0).toString();
    r.parentId = q.value(1).toString();
    r.saveName = q.value(2).toString();
    r.folder = q.value(3).toInt() != 0;
    r.subject = q.value(4).toInt();
    r.message = q.value(5).toString();
    r.flags = TemplateFlagColumns::Read(q, 6);
    r.sortNumber = q.value(11).toInt();
    r.serialSortNumber = q.value(12).toInt();
    r.expanded = q.value(13).toInt() != 0;
    r.iconFilePath = q.value(14).toString();
    return r;
}

QString selectAll(const QString &tail)
{
    return QStringLiteral("SELECT %1 FROM T_NaviTemplate %2").arg(QLatin1String(kColumns), tail);
}

} // namespace

QString NaviTemplateTable::TopLevelId()
{
    return QStringLiteral("-1");
}

const QStringList &NaviTemplateTable::SubjectTexts()
{
    static const QStringList subjects = {QStringLiteral("送付先住所、支払い、発送などについて"),
                                         QStringLiteral("支払いが完了しました"),
                                         QStringLiteral("商品を受け取りました"), QStringLiteral("その他")};
    return subjects;
}

QString NaviTemplateTable::SubjectText(int subject)
{
    // Subjects 1 to 4 select texts 0 to 3; for example, 2 gives the second text. Any other number
    // gives an empty text.
    return subject >= 1 && subject <= 4 ? SubjectTexts().at(subject - 1) : QString();
}

int NaviTemplateTable::RepairRows()
{
    // Rows lacking an identifier or a parent get a fresh identifier and are placed at the top
    // level. All of them are fixed in one transaction, and the count of fixed rows is returned; 0
    // means nothing was opened.
    QSqlQuery find = Db::CreateQuery(QStringLiteral(
        "SELECT rowid FROM T_NaviTemplate WHERE NaviTemplateId IS NULL OR ParentId IS NULL"));
    Db::Exec(find);
    QVector<qlonglong> rowids;
    while (find.next())
        rowids.append(find.value(0).toLongLong());
    if (rowids.isEmpty())
        return 0;
    SqlTransaction t(Db::MainConnection());
    QSqlQuery fix = Db::CreateQuery(QStringLiteral(
        "UPDATE T_NaviTemplate SET NaviTemplateId=:DATA_NAVI_TEMPLATE_ID,ParentId=:DATA_PARENT_ID "
        "WHERE rowid=:WHERE_ROWID"));
    for (qlonglong rowid : rowids) {
        fix.bindValue(QStringLiteral(":DATA_NAVI_TEMPLATE_ID"), NewNaviTemplateId());
        fix.bindValue(QStringLiteral(":DATA_PARENT_ID"), TopLevelId());
        fix.bindValue(QStringLiteral(":WHERE_ROWID"), rowid);
        Db::Exec(fix);
    }
    t.Commit();
    return rowids.size();
}

QString NaviTemplateTable::NewNaviTemplateId()
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "SELECT COUNT(*) AS Cnt FROM T_NaviTemplate WHERE NaviTemplateId=:NAVI_TEMPLATE_ID"));
    // Draws candidates until one is held by no row. finish releases the previous result so the
    // same prepared query can run again.
    for (;;) {
        const QString id = Db::RandomNumberText(5);
        q.bindValue(QStringLiteral(":NAVI_TEMPLATE_ID"), id);
        Db::Exec(q);
        if (q.next() && q.value(0).toInt() == 0)
            return id;
        q.finish();
    }
}

QVector<NaviTemplateRow> NaviTemplateTable::AllRows() const
{
    // Orders by SortNumber, with rowid as the tie-break. SQLite sorts NULL sort numbers first.
    QSqlQuery q = Db::CreateQuery(selectAll(QStringLiteral("ORDER BY SortNumber,rowid")));
    Db::Exec(q);
    QVector<NaviTemplateRow> rows;
    while (q.next())
        rows.append(readRow(q));
    return rows;
}

QVector<NaviTemplateRow> NaviTemplateTable::TreeOrder() const
{
    // Produces the tree in preorder: each folder is followed by its contents before its next
    // sibling. Rows whose parent chain does not reach the top level are left out.
    const QVector<NaviTemplateRow> rows = AllRows();
    QHash<QString, QVector<int>> children;
    for (int i = 0; i < rows.size(); ++i)
        children[rows[i].parentId].append(i);
    QVector<NaviTemplateRow> ordered;
    QSet<QString> seen;
    // Depth-first with an explicit stack of (parent's children, next position).
    QVector<QPair<QVector<int>, int>> stack;
    stack.append({children.value(TopLevelId()), 0});
    while (!stack.isEmpty()) {
        auto &top = stack.last();
        // A child list that is used up is popped, which resumes the enclosing folder's list.
        if (top.second >= top.first.size()) {
            stack.removeLast();
            continue;
        }
        // row refers into rows, not into the stack, so appending a folder's list below cannot
        // invalidate it. The post-increment moves the parent's position on before that push.
        const NaviTemplateRow &row = rows[top.first[top.second++]];
        // Rows without an identifier are skipped, and so are repeats, which also breaks any loop
        // in the parent links.
        if (row.id.isEmpty() || seen.contains(row.id))
            continue;
        seen.insert(row.id);
        ordered.append(row);
        if (row.folder)
            stack.append({children.value(row.id), 0});
    }
    return ordered;
}

bool NaviTemplateTable::FindById(const QString &id, NaviTemplateRow *row) const
{
    return findOne(QStringLiteral("WHERE NaviTemplateId=:NAVI_TEMPLATE_ID"), QStringLiteral(":NAVI_TEMPLATE_ID"), id, row);
}

bool NaviTemplateTable::FindByName(const QString &name, NaviTemplateRow *row) const
{
    // FolderFlg ascending puts a template (0) before a folder (1) of the same name, so Save sees
    // the template.
    return findOne(QStringLiteral("WHERE SaveName=:DATA_SAVENAME ORDER BY FolderFlg,rowid"),
                   QStringLiteral(":DATA_SAVENAME"), name, row);
}

bool NaviTemplateTable::findOne(const QString &condition, const QString &parameter, const QString &value,
                                NaviTemplateRow *row) const
{
    // Only the first matching row is read.
    QSqlQuery q = TemplateTables::Run(selectAll(condition), {{parameter, value}});
    if (!q.next())
        return false;
    if (row)
        *row = readRow(q);
    return true;
}

QString NaviTemplateTable::NameProblem(const QString &name) const
{
    return TemplateTables::NameProblem(QStringLiteral("T_NaviTemplate"), name);
}

NaviTemplateTable::SaveResult NaviTemplateTable::Save(const QString &parentId, const QString &name,
                                                      const NaviTemplateContent &content, QString *id,
                                                      QString *error)
{
    // An empty name is refused. An unused name adds a new template under parentId. A name already
    // held by a folder is refused. A template's name overwrites that template's subject, message
    // and flags, keeping its place and parent, and parentId is then ignored.
    if (name.isEmpty()) {
        TemplateTables::Refuse(error, QStringLiteral("保存名が入力されていません"));
        return SaveResult::Refused;
    }
    NaviTemplateRow existing;
    if (!FindByName(name, &existing))
        return AddTemplate(parentId, name, content, id, error) ? SaveResult::Added : SaveResult::Refused;
    if (existing.folder) {
        TemplateTables::Refuse(error, QStringLiteral("「%1」はフォルダの名前です。別の保存名にしてください。").arg(existing.saveName));
        return SaveResult::Refused;
    }
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "UPDATE T_NaviTemplate SET Subject=:DATA_SUBJECT,Message=:DATA_MSG,"
        "FirstFlg=:DATA_FIRST_FLG,PaymentFlg=:DATA_PAYMENT_FLG,ReceiptFlg=:DATA_RECEIPT_FLG,"
        "EvaluationFlg=:DATA_EVALUATION_FLG,EndFlg=:DATA_END_FLG "
        "WHERE NaviTemplateId=:WHERE_NAVI_TEMPLATE_ID"));
    q.bindValue(QStringLiteral(":DATA_SUBJECT"), content.subject);
    q.bindValue(QStringLiteral(":DATA_MSG"), content.message);
    TemplateFlagColumns::Bind(q, content.flags);
    q.bindValue(QStringLiteral(":WHERE_NAVI_TEMPLATE_ID"), existing.id);
    Db::Exec(q);
    if (id)
        *id = existing.id;
    return SaveResult::Overwritten;
}

bool NaviTemplateTable::AddTemplate(const QString &parentId, const QString &name,
                                    const NaviTemplateContent &content, QString *newId, QString *error)
{
    return Insert(parentId, name, false, content, newId, error);
}

bool NaviTemplateTable::AddFolder(const QString &parentId, const QString &name, QString *newId, QString *error)
{
    return Insert(parentId, name, true, NaviTemplateContent(), newId, error);
}

bool NaviTemplateTable::Insert(const QString &parentId, const QString &name, bool folder,
                               const NaviTemplateContent &content, QString *newId, QString *error)
{
    // The name and the parent are checked before any write. The parent must be the top level or a
    // stored folder.
    const QString problem = NameProblem(name);
    if (!problem.isEmpty())
        return TemplateTables::Refuse(error, problem);
    NaviTemplateShape shape = NaviTemplateShape::Load();
    if (parentId != TopLevelId() && !(shape.nodes.contains(parentId) && shape.nodes[parentId].folder))
        return TemplateTables::Refuse(error, QStringLiteral("入れ先のフォルダが見つかりません。"));

    // The identifier is drawn before the transaction opens.
    const QString id = NewNaviTemplateId();
    SqlTransaction t(Db::MainConnection());
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "INSERT INTO T_NaviTemplate (SaveName,Subject,Message,FirstFlg,PaymentFlg,ReceiptFlg,EvaluationFlg,EndFlg,"
        "NaviTemplateId,ParentId,FolderFlg,SortNumber,SerialSortNumber,ExpandFlg,IconFilePath) "
        "VALUES(:DATA_SAVENAME,:DATA_SUBJECT,:DATA_MSG,:DATA_FIRST_FLG,:DATA_PAYMENT_FLG,:DATA_RECEIPT_FLG,"
        ":DATA_EVALUATION_FLG,:DATA_END_FLG,:DATA_NAVI_TEMPLATE_ID,:DATA_PARENT_ID,:DATA_FOLDER_FLG,"
        "NULL,NULL,0,'')"));
    q.bindValue(QStringLiteral(":DATA_SAVENAME"), name);
    // A folder stores NULL subject and message. Its flags come from a default NaviTemplateContent.
    q.bindValue(QStringLiteral(":DATA_SUBJECT"), folder ? QVariant() : QVariant(content.subject));
    q.bindValue(QStringLiteral(":DATA_MSG"), folder ? QVariant() : QVariant(content.message));
    TemplateFlagColumns::Bind(q, content.flags);
    q.bindValue(QStringLiteral(":DATA_NAVI_TEMPLATE_ID"), id);
    q.bindValue(QStringLiteral(":DATA_PARENT_ID"), parentId);
    q.bindValue(QStringLiteral(":DATA_FOLDER_FLG"), folder ? 1 : 0);
    Db::Exec(q);

    // The new node starts with NULL numbers and is appended as the last child of its parent, so
    // Store always writes its numbers. Store also corrects any sibling whose numbers had drifted.
    NaviTemplateShape::Node n;
    n.parentId = parentId;
    n.folder = folder;
    shape.nodes.insert(id, n);
    shape.children[parentId].append(id);
    shape.Store();
    t.Commit();
    if (newId)
        *newId = id;
    return true;
}

bool NaviTemplateTable::Rename(const QString &id, const QString &newName, QString *error)
{
    return TemplateTables::Rename(QStringLiteral("T_NaviTemplate"), QStringLiteral("NaviTemplateId"), id, newName, error);
}

int NaviTemplateTable::Remove(const QString &id)
{
    // Returns the count of deleted rows. An unknown identifier deletes nothing and returns 0.
    NaviTemplateShape shape = NaviTemplateShape::Load();
    if (!shape.nodes.contains(id))
        return 0;
    // The node and everything in it, children before their folder.
    QStringList doomed;
    QSet<QString> seen;
    std::function<void(const QString &)> collect = [&](const QString &nodeId) {
        if (seen.contains(nodeId))
            return;
        seen.insert(nodeId);
        // Only folders are descended into, so nodes recorded under a template are not collected.
        if (shape.nodes.value(nodeId).folder) {
            for (const QString &child : shape.children.value(nodeId))
                collect(child);
        }
        // Appending after the recursion lists children before their folder (postorder).
        doomed.append(nodeId);
    };
    collect(id);

    SqlTransaction t(Db::MainConnection());
    QSqlQuery q = Db::CreateQuery(QStringLiteral("DELETE FROM T_NaviTemplate WHERE NaviTemplateId=:NAVI_TEMPLATE_ID"));
    int removed = 0;
    for (const QString &nodeId : doomed) {
        q.bindValue(QStringLiteral(":NAVI_TEMPLATE_ID"), nodeId);
        Db::Exec(q);
        // Deleting by identifier removes every row holding it, so removed can exceed the number of
        // collected nodes.
        removed += q.numRowsAffected();
        shape.nodes.remove(nodeId);
        shape.children.remove(nodeId);
    }
    for (auto it = shape.children.begin(); it != shape.children.end(); ++it)
        it->removeAll(id);
    shape.Store();
    t.Commit();
    return removed;
}

void NaviTemplateTable::SetIcon(const QString &id, const QString &storedIconPath)
{
    // Only IconFilePath changes, and the path is stored as given.
    TemplateTables::Run(QStringLiteral("UPDATE T_NaviTemplate SET IconFilePath=:DATA_ICON_FILE_PATH "
                                      "WHERE NaviTemplateId=:WHERE_NAVI_TEMPLATE_ID"),
                       {{QStringLiteral(":DATA_ICON_FILE_PATH"), storedIconPath},
                        {QStringLiteral(":WHERE_NAVI_TEMPLATE_ID"), id}});
}

void NaviTemplateTable::SetExpanded(const QString &id, bool expanded)
{
    // ExpandFlg is stored as 1 or 0. An unknown identifier updates no row.
    TemplateTables::Run(QStringLiteral("UPDATE T_NaviTemplate SET ExpandFlg=:DATA_EXPAND_FLG "
                                      "WHERE NaviTemplateId=:WHERE_NAVI_TEMPLATE_ID"),
                       {{QStringLiteral(":DATA_EXPAND_FLG"), expanded ? 1 : 0},
                        {QStringLiteral(":WHERE_NAVI_TEMPLATE_ID"), id}});
}

bool NaviTemplateTable::Move(const QString &id, const QString &newParentId, int beforeRow, QString *error)
{
    NaviTemplateShape shape = NaviTemplateShape::Load();
    if (!shape.nodes.contains(id))
        return TemplateTables::Refuse(error, QStringLiteral("移動するテンプレートが見つかりません。"));
    if (newParentId != TopLevelId()) {
        if (!shape.nodes.contains(newParentId))
            return TemplateTables::Refuse(error, QStringLiteral("移動先のフォルダが見つかりません。"));
        if (!shape.nodes[newParentId].folder)
            return TemplateTables::Refuse(error, QStringLiteral("テンプレートの中へは移動できません。"));
    }
    // Encloses is true when the target parent is the folder itself or lies anywhere inside it;
    // moving there would cut the subtree off from the top level.
    if (shape.nodes[id].folder && shape.Encloses(id, newParentId))
        return TemplateTables::Refuse(error, QStringLiteral("フォルダをそのフォルダ自身の中や、その中のフォルダへは移動できません。"));

    // Take the node out of its old place first; beforeRow counts it when it
    // is already a child of the new parent.
    const QString oldParentId = shape.nodes[id].parentId;
    // Example: siblings a, b, c, d, with b (at 1) moved to beforeRow 3. The position drops to 2.
    // After removing b the list is a, c, d, and inserting at 2 gives a, c, b, d, so b lands before
    // d as asked.
    int position = beforeRow;
    const int current = int(shape.children.value(newParentId).indexOf(id));
    if (current >= 0 && position > current)
        --position;
    shape.children[oldParentId].removeAll(id);
    QStringList &siblings = shape.children[newParentId];
    // A negative or too large position appends the node at the end.
    if (position < 0 || position > siblings.size())
        position = int(siblings.size());
    siblings.insert(position, id);

    SqlTransaction t(Db::MainConnection());
    // The node's stored ParentId is still the old one. Store sees that it differs from the parent
    // the walk reaches it under and writes the new parent together with the new numbers.
    shape.Store();
    t.Commit();
    return true;
}
