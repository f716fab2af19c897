#pragma once
// The navi folder tree of one login ID as an item model: siblings ordered by
// name, each folder with its count of unopened messages. Renaming through
// setData, creating and deleting go to the database first; a refusal leaves
// the tree as it was and is reported through storeRefused().
#include <QAbstractItemModel>
#include <QHash>

#include <memory>
#include <vector>

#include "storage/TableNaviFolderMaster.h"

class NaviFolderTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Role {
        FolderIdRole = Qt::UserRole + 1,  // QString
        StateIndexRole,                   // int, 0 received, 1 sent
        UnopenedCountRole,                // int
        ImageIndexRole,                   // int
        SelectImageIndexRole              // int
    };

    explicit NaviFolderTreeModel(QObject *parent = nullptr);
    ~NaviFolderTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Sub-folders can be renamed; top-level folders cannot.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Qt::EditRole renames the folder (see TableNaviFolderMaster::RenameFolder).
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Reads the folders and unopened counts of `loginId`; an empty login
    // gives an empty tree.
    void load(const QString &loginId);
    void clear();
    const QString &loginId() const { return m_loginId; }
    // Re-reads the unopened counts and repaints the folders whose count changed.
    void refreshCounts();

    QModelIndex indexOfFolder(const QString &folderId) const;
    QString folderId(const QModelIndex &index) const;
    int stateIndex(const QModelIndex &index) const;  // -1 for an invalid index
    int unopenedCount(const QString &folderId) const;
    // Messages of `sourceFolderId` may be dropped on `target`: a folder of the
    // same kind other than the source.
    bool acceptsMessagesFrom(const QModelIndex &target, const QString &sourceFolderId) const;

    // Creates a sub-folder under `parent`; returns its index, or an invalid
    // one after storeRefused().
    QModelIndex createFolder(const QModelIndex &parent);
    // Deletes an empty sub-folder; false after storeRefused().
    bool deleteFolder(const QModelIndex &index);

signals:
    // A change the database refused, in words for the user.
    void storeRefused(const QString &message);

private:
    struct Node;
    Node *nodeOf(const QModelIndex &index) const;
    QModelIndex indexOf(const Node *node) const;
    int sortedRow(const Node *parent, const QString &name, const Node *except) const;

    QString m_loginId;
    std::unique_ptr<Node> m_root;
    QHash<QString, Node *> m_byId;
};
