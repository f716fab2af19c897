/*
 * Keeps the navi template rows as an in-memory tree of Node objects, each owned by its parent
 * through unique_ptr, under a root that stands for the top level and is never shown. Each model
 * index carries its Node in internalPointer, so both columns of a row point to the same node, and
 * nodeOf turns an invalid index into the root. Build reloads everything from m_table inside a
 * model reset. The editing methods ask m_table first, then change one node and emit the matching
 * insert, remove, move or dataChanged signal. LoadIcons fills the registry that data and iconText
 * look stored paths up in.
 */
#include "templates/TreeViewNaviTemplate.h"

#include "storage/IniFile.h"
#include "storage/Settings.h"
#include "templates/TemplateImages.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QPixmap>
#include <QSet>

#include <functional>

// Finds the position by a linear search of the parent's children; the root, having no parent, is
// row 0.
int TreeViewNaviTemplate::Node::row() const
{
    if (!parent)
        return 0;
    for (size_t i = 0; i < parent->children.size(); ++i) {
        if (parent->children[i].get() == this)
            return int(i);
    }
    return 0;
}

TreeViewNaviTemplate::TreeViewNaviTemplate(QObject *parent)
    : QAbstractItemModel(parent), m_root(std::make_unique<Node>())
{
    // The root carries the top-level identifier and counts as a folder, so an invalid index given
    // to AddFolder, SaveTemplate or Move acts on the top level.
    m_root->id = NaviTemplateTable::TopLevelId();
    m_root->folder = true;
}

TreeViewNaviTemplate::~TreeViewNaviTemplate() = default;

QString TreeViewNaviTemplate::MimeType()
{
    return QStringLiteral("application/x-tessaly-navi-template-id");
}

// ---------------------------------------------------------------------------
// Loading

void TreeViewNaviTemplate::LoadIcons(const IniFile &ini)
{
    // Both containers are rebuilt together, so every value in m_iconByPath stays a valid position
    // in m_icons.
    m_icons.clear();
    m_iconByPath.clear();
    const auto entries = Settings::ReadIconList(ini, QString::fromLatin1(Tessaly::IconKindNaviTemplate));
    for (const Settings::IconEntry &e : entries) {
        // Entries whose file is missing or cannot be decoded as an image are dropped, so
        // IconChoices holds only loadable icons.
        if (!QFileInfo(e.path).isFile())
            continue;
        QImageReader reader(e.path);
        const QImage image = reader.read();
        if (image.isNull())
            continue;
        IconChoice c;
        c.label = e.label;
        c.storedPath = Settings::ToStoredIconPath(e.path);
        c.icon = QIcon(QPixmap::fromImage(image));
        // Two entries with the same stored path both stay in m_icons, but a lookup by path finds
        // the first of them.
        if (!m_iconByPath.contains(c.storedPath))
            m_iconByPath.insert(c.storedPath, int(m_icons.size()));
        m_icons.append(c);
    }
    if (m_root->children.empty())
        return;
    // Every picture and icon text may have changed.
    std::function<void(Node *)> touch = [&](Node *n) {
        // Each row gets its own signal spanning NameColumn to IconColumn, parents before their
        // children.
        for (auto &child : n->children) {
            const QModelIndex first = indexOf(child.get(), NameColumn);
            emit dataChanged(first, indexOf(child.get(), IconColumn));
            touch(child.get());
        }
    };
    touch(m_root.get());
}

void TreeViewNaviTemplate::Build()
{
    beginResetModel();
    // RepairRows runs before AllRows, so the repaired rows are the ones read below.
    m_table.RepairRows();
    m_root->children.clear();
    const QVector<NaviTemplateRow> rows = m_table.AllRows();
    // Groups row positions by parent identifier in the table's order, so each folder's children
    // appear in stored order. Example: rows [A at top, B in A, C at top] give top → [0, 2] and A →
    // [1].
    QHash<QString, QVector<int>> byParent;
    for (int i = 0; i < rows.size(); ++i)
        byParent[rows[i].parentId].append(i);
    QSet<QString> seen;
    std::function<void(Node *)> fill = [&](Node *parent) {
        // Only folders are descended into, so rows whose parent is a template, or an identifier
        // not reached from the top level, are not shown.
        for (int i : byParent.value(parent->id)) {
            const NaviTemplateRow &r = rows[i];
            if (r.id.isEmpty() || seen.contains(r.id))
                continue;  // a damaged table that loops shows each node once
            seen.insert(r.id);
            auto node = std::make_unique<Node>();
            node->id = r.id;
            node->name = r.saveName;
            node->iconPath = r.iconFilePath;
            node->folder = r.folder;
            node->expanded = r.expanded;
            node->parent = parent;
            Node *raw = node.get();
            parent->children.push_back(std::move(node));
            if (raw->folder)
                fill(raw);
        }
    };
    fill(m_root.get());
    endResetModel();
}

// ---------------------------------------------------------------------------
// Lookups

TreeViewNaviTemplate::Node *TreeViewNaviTemplate::nodeOf(const QModelIndex &index) const
{
    // An invalid index means the top level, so it maps to the root, never to null.
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : m_root.get();
}

QModelIndex TreeViewNaviTemplate::indexOf(const Node *node, int column) const
{
    // The root and null both give an invalid index, which views read as the top level.
    if (!node || node == m_root.get())
        return QModelIndex();
    return createIndex(node->row(), column, const_cast<Node *>(node));
}

TreeViewNaviTemplate::Node *TreeViewNaviTemplate::findIn(Node *node, const QString &id)
{
    // Depth-first with parents before children; the first node carrying the identifier wins.
    for (auto &child : node->children) {
        if (child->id == id)
            return child.get();
        if (Node *inside = findIn(child.get(), id))
            return inside;
    }
    return nullptr;
}

TreeViewNaviTemplate::Node *TreeViewNaviTemplate::find(const QString &id) const
{
    // m_root.get() yields a non-const pointer even in a const method, which lets find hand out
    // editable nodes.
    return findIn(m_root.get(), id);
}

QModelIndex TreeViewNaviTemplate::IndexOfId(const QString &id) const
{
    // An unknown identifier gives an invalid index, the same as the top level.
    return indexOf(find(id));
}

QString TreeViewNaviTemplate::IdOf(const QModelIndex &index)
{
    // An invalid index gives the top-level identifier, matching the id the constructor gives the
    // root.
    return index.isValid() ? index.data(IdRole).toString() : NaviTemplateTable::TopLevelId();
}

bool TreeViewNaviTemplate::IsFolder(const QModelIndex &index)
{
    // The top level counts as not a folder here, although the root node is marked as one.
    return index.isValid() && index.data(IsFolderRole).toBool();
}

QModelIndex TreeViewNaviTemplate::TargetFolder(const QModelIndex &selected) const
{
    if (!selected.isValid())
        return QModelIndex();
    const Node *n = nodeOf(selected);
    // A template at the top level has the root as parent, which indexOf turns into an invalid
    // index. Example: a template selected inside folder F gives F's index.
    return n->folder ? indexOf(n) : indexOf(n->parent);
}

QModelIndexList TreeViewNaviTemplate::ExpandedFolders() const
{
    QModelIndexList list;
    // Preorder, so a parent is listed before its children; collapsed folders are walked too, so an
    // expanded folder inside a collapsed one is still listed.
    std::function<void(const Node *)> walk = [&](const Node *n) {
        for (const auto &child : n->children) {
            if (child->folder && child->expanded)
                list << indexOf(child.get());
            walk(child.get());
        }
    };
    walk(m_root.get());
    return list;
}

// ---------------------------------------------------------------------------
// Changes

QModelIndex TreeViewNaviTemplate::appendChild(Node *parent, const QString &id, const QString &name, bool folder)
{
    // The new row goes after the existing children; beginInsertRows is called before the push so
    // views are told of the row before it exists.
    const int row = int(parent->children.size());
    beginInsertRows(indexOf(parent), row, row);
    auto node = std::make_unique<Node>();
    node->id = id;
    node->name = name;
    node->folder = folder;
    node->parent = parent;
    Node *raw = node.get();
    parent->children.push_back(std::move(node));
    endInsertRows();
    return indexOf(raw);
}

QModelIndex TreeViewNaviTemplate::AddFolder(const QModelIndex &folder, const QString &name, QString *error)
{
    Node *parent = nodeOf(folder);
    QString id;
    // A template cannot hold a folder: that case sets its own message and never reaches the table;
    // otherwise a refusal leaves the table's message in *error.
    if (!parent->folder || !m_table.AddFolder(parent->id, name, &id, error)) {
        if (!parent->folder && error)
            *error = QStringLiteral("テンプレートの中にはフォルダを作れません。");
        return QModelIndex();
    }
    return appendChild(parent, id, name, true);
}

NaviTemplateTable::SaveResult TreeViewNaviTemplate::SaveTemplate(const QModelIndex &folder, const QString &name,
                                                                 const NaviTemplateContent &content,
                                                                 QModelIndex *index, QString *error)
{
    Node *parent = nodeOf(folder);
    // With a template selected, the new template goes into that template's folder; the root is a
    // folder, so parent never becomes null here.
    if (!parent->folder)
        parent = parent->parent;
    QString id;
    const auto result = m_table.Save(parent->id, name, content, &id, error);
    QModelIndex at;
    // Added gets a new last row; Overwritten keeps the existing node, found by the identifier the
    // table returned; any other result leaves *index invalid.
    if (result == NaviTemplateTable::SaveResult::Added)
        at = appendChild(parent, id, name, false);
    else if (result == NaviTemplateTable::SaveResult::Overwritten)
        at = IndexOfId(id);
    if (index)
        *index = at;
    return result;
}

bool TreeViewNaviTemplate::Rename(const QModelIndex &index, const QString &newName, QString *error)
{
    Node *n = nodeOf(index);
    // The root cannot be renamed, and the node keeps its old name when the table refuses.
    if (n == m_root.get() || !m_table.Rename(n->id, newName, error))
        return false;
    n->name = newName;
    emit dataChanged(indexOf(n, NameColumn), indexOf(n, NameColumn));
    return true;
}

int TreeViewNaviTemplate::Remove(const QModelIndex &index)
{
    Node *n = nodeOf(index);
    if (n == m_root.get())
        return 0;
    // The table's count is returned as it is; destroying the erased node's unique_ptr frees its
    // whole subtree.
    const int removed = m_table.Remove(n->id);
    Node *parent = n->parent;
    const int row = n->row();
    // The row is taken before the erase, and beginRemoveRows must come before it.
    beginRemoveRows(indexOf(parent), row, row);
    parent->children.erase(parent->children.begin() + row);
    endRemoveRows();
    return removed;
}

void TreeViewNaviTemplate::SetIcon(const QModelIndex &index, const QString &storedPath)
{
    Node *n = nodeOf(index);
    // Folders and the root have no icon, so the call is ignored for them.
    if (n == m_root.get() || n->folder)
        return;
    m_table.SetIcon(n->id, storedPath);
    n->iconPath = storedPath;
    // Both columns change: the picture in NameColumn and the icon text in IconColumn.
    emit dataChanged(indexOf(n, NameColumn), indexOf(n, IconColumn));
}

void TreeViewNaviTemplate::SetExpanded(const QModelIndex &index, bool expanded)
{
    Node *n = nodeOf(index);
    // Returning early on an unchanged state saves a table write and a needless signal.
    if (n == m_root.get() || !n->folder || n->expanded == expanded)
        return;
    m_table.SetExpanded(n->id, expanded);
    n->expanded = expanded;
    // Only NameColumn is refreshed, because the open or closed folder picture is what depends on
    // expanded.
    emit dataChanged(indexOf(n, NameColumn), indexOf(n, NameColumn));
}

bool TreeViewNaviTemplate::Move(const QModelIndex &node, const QModelIndex &folder, int beforeRow, QString *error)
{
    Node *n = nodeOf(node);
    Node *target = nodeOf(folder);
    if (n == m_root.get())
        return false;
    const int count = int(target->children.size());
    // Out-of-range positions, including -1, mean after the last child.
    if (beforeRow < 0 || beforeRow > count)
        beforeRow = count;
    Node *oldParent = n->parent;
    const int row = n->row();
    // Inserting before itself or before its next sibling keeps the order. Example: a node at row 2
    // with beforeRow 2 or 3 stays at row 2.
    if (oldParent == target && (beforeRow == row || beforeRow == row + 1))
        return true;  // already there
    if (!m_table.Move(n->id, target->id, beforeRow, error))
        return false;
    // beginMoveRows refuses some moves, such as into the node's own subtree; the table has already
    // changed, so the model is rebuilt from it.
    if (!beginMoveRows(indexOf(oldParent), row, row, indexOf(target), beforeRow)) {
        // The table took the move; the model follows it the long way.
        Build();
        return true;
    }
    std::unique_ptr<Node> taken = std::move(oldParent->children[size_t(row)]);
    oldParent->children.erase(oldParent->children.begin() + row);
    int at = beforeRow;
    // beforeRow counts rows before the move, so in the same parent taking the node out shifts
    // later positions down by one. Example: row 1 moved before row 4 is inserted at position 3.
    if (oldParent == target && at > row)
        --at;
    taken->parent = target;
    target->children.insert(target->children.begin() + at, std::move(taken));
    endMoveRows();
    return true;
}

// ---------------------------------------------------------------------------
// QAbstractItemModel

QModelIndex TreeViewNaviTemplate::index(int row, int column, const QModelIndex &parent) const
{
    if (column < 0 || column >= ColumnCount || row < 0)
        return QModelIndex();
    // Only NameColumn indexes have children, matching rowCount.
    if (parent.isValid() && parent.column() != NameColumn)
        return QModelIndex();
    const Node *p = nodeOf(parent);
    if (row >= int(p->children.size()))
        return QModelIndex();
    // Every column of a row points to the same Node.
    return createIndex(row, column, p->children[size_t(row)].get());
}

QModelIndex TreeViewNaviTemplate::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return QModelIndex();
    // Top-level nodes have the root as parent, which becomes an invalid index.
    return indexOf(nodeOf(child)->parent);
}

int TreeViewNaviTemplate::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != NameColumn)
        return 0;
    return int(nodeOf(parent)->children.size());
}

int TreeViewNaviTemplate::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

QString TreeViewNaviTemplate::iconText(const Node *n) const
{
    // Folders and templates without a stored icon show no icon text.
    if (n->folder || n->iconPath.isEmpty())
        return QString();
    const auto it = m_iconByPath.constFind(n->iconPath);
    // A registered path shows its label; an unregistered one shows the path itself.
    return it != m_iconByPath.constEnd() ? m_icons[*it].label : n->iconPath;
}

QVariant TreeViewNaviTemplate::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const Node *n = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return index.column() == NameColumn ? n->name : iconText(n);
    case Qt::DecorationRole:
        if (index.column() != NameColumn)
            return QVariant();
        if (n->folder)
            return n->expanded ? TemplateImages::OpenFolder() : TemplateImages::Folder();
        // A template whose stored path is empty or not in the registry, e.g. because its file
        // could not be loaded, gets the default picture.
        if (const auto it = m_iconByPath.constFind(n->iconPath); it != m_iconByPath.constEnd())
            return m_icons[*it].icon;
        return TemplateImages::Template();
    case Qt::ToolTipRole:
        // Templates show their stored icon path as tooltip, empty when they have none.
        return n->folder ? QVariant() : QVariant(n->iconPath);
    case IdRole:
        return n->id;
    case IsFolderRole:
        return n->folder;
    case ExpandedRole:
        return n->expanded;
    case IconPathRole:
        return n->iconPath;
    }
    return QVariant();
}

QVariant TreeViewNaviTemplate::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    if (section == NameColumn)
        return QStringLiteral("取引ナビテンプレート");
    if (section == IconColumn)
        return QStringLiteral("アイコン");
    return QVariant();
}

Qt::ItemFlags TreeViewNaviTemplate::flags(const QModelIndex &index) const
{
    // The space outside any row stands for the top level, which accepts drops.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    // Only folders accept drops; templates declare they never have children.
    if (nodeOf(index)->folder)
        f |= Qt::ItemIsDropEnabled;
    else
        f |= Qt::ItemNeverHasChildren;
    return f;
}

QStringList TreeViewNaviTemplate::mimeTypes() const
{
    return {MimeType()};
}

QMimeData *TreeViewNaviTemplate::mimeData(const QModelIndexList &indexes) const
{
    // Only the first valid index is packed, as its identifier in UTF-8, so dragging several rows
    // moves one node; with no valid index there is no drag data.
    for (const QModelIndex &i : indexes) {
        if (!i.isValid())
            continue;
        auto *data = new QMimeData;
        data->setData(MimeType(), nodeOf(i)->id.toUtf8());
        return data;
    }
    return nullptr;
}

bool TreeViewNaviTemplate::canDropMimeData(const QMimeData *data, Qt::DropAction action, int, int,
                                           const QModelIndex &parent) const
{
    if (!data || !data->hasFormat(MimeType()) || action != Qt::MoveAction)
        return false;
    // Drops land on the top level or on a folder, never on a template.
    return !parent.isValid() || nodeOf(parent)->folder;
}

bool TreeViewNaviTemplate::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int,
                                        const QModelIndex &parent)
{
    // An ignored drop succeeds without doing anything.
    if (action == Qt::IgnoreAction)
        return true;
    if (!canDropMimeData(data, action, row, 0, parent))
        return false;
    const QString id = QString::fromUtf8(data->data(MimeType()));
    Node *n = find(id);
    if (!n)
        return false;
    // The folder is taken at its name column so the same row is meant whichever column the drop
    // hit.
    const QModelIndex folder = parent.isValid() ? parent.sibling(parent.row(), NameColumn) : QModelIndex();
    QString error;
    // Row is -1 for a drop onto the folder itself, which Move treats as the end of that folder.
    if (!Move(indexOf(n), folder, row, &error)) {
        // A refusal without a message is not reported to the user.
        if (!error.isEmpty())
            emit MoveRefused(error);
        return false;
    }
    return true;
}

Qt::DropActions TreeViewNaviTemplate::supportedDropActions() const
{
    return Qt::MoveAction;
}

Qt::DropActions TreeViewNaviTemplate::supportedDragActions() const
{
    return Qt::MoveAction;
}
