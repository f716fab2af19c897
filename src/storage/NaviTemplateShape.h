#pragma once
// The navi template tree's shape as stored: the children of every parent in
// their stored order and each node's numbers. The table changes the shape in
// memory (a node added, moved or removed), then Store() writes SortNumber,
// SerialSortNumber and ParentId wherever they now differ, inside the
// caller's transaction.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlQuery;
template <typename T> class QSet;

class NaviTemplateShape
{
public:
    struct Node
    {
        QString parentId;
        bool folder = false;
        QVariant sortNumber;        // as stored; NULL for rows never numbered
        QVariant serialSortNumber;
    };

    QHash<QString, Node> nodes;           // by NaviTemplateId
    QHash<QString, QStringList> children; // by parent identifier, in order

    static NaviTemplateShape Load();

    // True when `folderId` is `candidate` or one of its enclosing folders.
    bool Encloses(const QString &folderId, QString candidate) const;

    // Walks the tree from the top level and stores the numbers and parents
    // that differ from what is stored. Rows the walk does not reach (their
    // parent no longer exists) keep their numbers.
    void Store();

private:
    void walk(QSqlQuery &q, const QString &parentId, int &serial, QSet<QString> &seen);
};
