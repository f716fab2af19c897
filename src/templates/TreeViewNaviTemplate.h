#pragma once
// The navi template tree as an item model: folders and templates of
// T_NaviTemplate in their stored order, for any view (the template editor,
// the main window's template side bar, the reply window).
//
// Column 0 shows the name with the node's picture: a folder (open while
// expanded), a template's own icon, or the default template picture when it
// has none or its file is gone. Column 1 shows the icon the row stores (the
// registry label, or the stored path when no registered icon has it).
//
// Every change goes through NaviTemplateTable first and reaches the model
// only when the table accepted it, so model and table always agree. Dragging
// a node in a view moves it (mimeData/dropMimeData); a refused move is
// reported through MoveRefused with a message for the user.
#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QVector>

#include <memory>
#include <vector>

#include "storage/NaviTemplateTable.h"

class IniFile;

class TreeViewNaviTemplate : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Column { NameColumn = 0, IconColumn = 1, ColumnCount = 2 };
    enum Role {
        IdRole = Qt::UserRole + 1,  // NaviTemplateId
        IsFolderRole,               // bool
        ExpandedRole,               // bool, as stored
        IconPathRole,               // IconFilePath as stored
    };

    // A registered template icon whose file could be loaded.
    struct IconChoice
    {
        QString label;
        QString storedPath;  // "\APP\" form
        QIcon icon;
    };

    explicit TreeViewNaviTemplate(QObject *parent = nullptr);
    ~TreeViewNaviTemplate() override;

    // Reads the template icons of the icon registry; entries whose file is
    // missing or not a picture are left out.
    void LoadIcons(const IniFile &ini);
    const QVector<IconChoice> &IconChoices() const { return m_icons; }

    // (Re)loads the tree from the table, first giving rows stored without an
    // identifier or parent a new identifier at the top level.
    void Build();

    QModelIndex IndexOfId(const QString &id) const;
    static QString IdOf(const QModelIndex &index);
    static bool IsFolder(const QModelIndex &index);
    // The folder a new node goes into when `selected` is selected: the folder
    // itself, a template's folder, or the top level (invalid index).
    QModelIndex TargetFolder(const QModelIndex &selected) const;
    // The folders stored as expanded, parents before children, for a view to
    // open after Build().
    QModelIndexList ExpandedFolders() const;

    // Adds a folder as the last child of `folder` (invalid: top level).
    QModelIndex AddFolder(const QModelIndex &folder, const QString &name, QString *error);
    // Saves a template: overwrites the template of that name in its place,
    // or adds a new one as the last child of `folder`. *index is its node.
    NaviTemplateTable::SaveResult SaveTemplate(const QModelIndex &folder, const QString &name,
                                               const NaviTemplateContent &content, QModelIndex *index,
                                               QString *error);
    bool Rename(const QModelIndex &index, const QString &newName, QString *error);
    // Removes the node and everything in it; returns the rows removed.
    int Remove(const QModelIndex &index);
    // Stores a template's icon ("\APP\" form; empty for the default picture).
    void SetIcon(const QModelIndex &index, const QString &storedPath);
    void SetExpanded(const QModelIndex &index, bool expanded);
    // Moves `node` into `folder` (invalid: top level) before its child at
    // `beforeRow` (-1: at the end), counted before the move.
    bool Move(const QModelIndex &node, const QModelIndex &folder, int beforeRow, QString *error);

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;

    static QString MimeType();

signals:
    void MoveRefused(const QString &message);

private:
    struct Node
    {
        QString id;
        QString name;
        QString iconPath;
        bool folder = false;
        bool expanded = false;
        Node *parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;
        int row() const;
    };

    Node *nodeOf(const QModelIndex &index) const;
    QModelIndex indexOf(const Node *node, int column = 0) const;
    Node *find(const QString &id) const;
    static Node *findIn(Node *node, const QString &id);
    QModelIndex appendChild(Node *parent, const QString &id, const QString &name, bool folder);
    QString iconText(const Node *node) const;

    NaviTemplateTable m_table;
    std::unique_ptr<Node> m_root;
    QVector<IconChoice> m_icons;
    QHash<QString, int> m_iconByPath;  // stored path -> position in m_icons
};
