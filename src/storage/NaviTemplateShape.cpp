/*
 * Loads the navi template tree's parent links and sort numbers into memory, and writes back only
 * the numbers that a depth-first walk finds changed. Load reads the rows in SortNumber then rowid
 * order and appends each to its parent's child list, so the stored order becomes the in-memory
 * order. Callers edit nodes and children, then call Store, which renumbers from the top level
 * down. Encloses climbs parent links to test whether one node lies inside another.
 */
#include "storage/NaviTemplateShape.h"

#include "storage/Database.h"
#include "storage/NaviTemplateTable.h"

#include <QSet>
#include <QSqlQuery>

NaviTemplateShape NaviTemplateShape::Load()
{
    NaviTemplateShape s;
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "SELECT NaviTemplateId,ParentId,FolderFlg,SortNumber,SerialSortNumber FROM T_NaviTemplate "
        "WHERE NaviTemplateId IS NOT NULL ORDER BY SortNumber,rowid"));
    Db::Exec(q);
    while (q.next()) {
        const QString id = q.value(0).toString();
        // When an identifier is stored twice, the first row in sort order wins; the later rows
        // never enter children either, so Store never renumbers them.
        if (s.nodes.contains(id))
            continue;
        Node n;
        n.parentId = q.value(1).toString();
        n.folder = q.value(2).toInt() != 0;
        n.sortNumber = q.value(3);
        n.serialSortNumber = q.value(4);
        s.nodes.insert(id, n);
        s.children[n.parentId].append(id);
    }
    return s;
}

bool NaviTemplateShape::Encloses(const QString &folderId, QString candidate) const
{
    QSet<QString> seen;
    // The seen set stops a parent chain that loops back on itself, and the walk ends at the top
    // level without a match.
    while (candidate != NaviTemplateTable::TopLevelId() && !seen.contains(candidate)) {
        if (candidate == folderId)
            return true;
        seen.insert(candidate);
        const auto it = nodes.constFind(candidate);
        // A parent that is not stored breaks the chain, so the candidate counts as outside the
        // folder.
        if (it == nodes.constEnd())
            return false;
        candidate = it->parentId;
    }
    return false;
}

void NaviTemplateShape::Store()
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "UPDATE T_NaviTemplate SET SortNumber=:SORT_NUMBER,SerialSortNumber=:SERIAL_SORT_NUMBER,"
        "ParentId=:PARENT_ID WHERE NaviTemplateId=:NAVI_TEMPLATE_ID"));
    int serial = 0;
    QSet<QString> seen;
    walk(q, NaviTemplateTable::TopLevelId(), serial, seen);
}

void NaviTemplateShape::walk(QSqlQuery &q, const QString &parentId, int &serial, QSet<QString> &seen)
{
    const QStringList ids = children.value(parentId);
    int sort = 0;
    for (const QString &id : ids) {
        if (seen.contains(id))
            continue;  // a damaged table that loops: each node once
        seen.insert(id);
        Node &n = nodes[id];
        // The serial counts through the whole tree in preorder, while sort restarts for each
        // parent. For a top level holding folder A (with x and y) and then B: A gets sort 0 and
        // serial 0, x gets 0 and 1, y gets 1 and 2, and B gets 1 and 3.
        const int mySerial = serial++;
        // A row is written only when one of its three values differs, and NULL numbers always
        // count as different. This is how a newly inserted row gets numbered.
        if (n.parentId != parentId || n.sortNumber.isNull() || n.sortNumber.toInt() != sort
            || n.serialSortNumber.isNull() || n.serialSortNumber.toInt() != mySerial) {
            q.bindValue(QStringLiteral(":SORT_NUMBER"), sort);
            q.bindValue(QStringLiteral(":SERIAL_SORT_NUMBER"), mySerial);
            q.bindValue(QStringLiteral(":PARENT_ID"), parentId);
            q.bindValue(QStringLiteral(":NAVI_TEMPLATE_ID"), id);
            Db::Exec(q);
            n.parentId = parentId;
            n.sortNumber = sort;
            n.serialSortNumber = mySerial;
        }
        ++sort;
        if (n.folder)
            walk(q, id, serial, seen);
    }
}
