/*
 * Builds a Qt tree model over the navi folders of one login ID. load() reads the folders from
 * TableNaviFolderMaster and the unopened counts from NaviMessageTable, then hangs each folder
 * under its nearest loaded ancestor at its name-sorted place. Each node is owned by its parent's
 * children vector, and the root is owned by m_root. m_byId maps a folder ID to its raw node
 * pointer, so load, create and delete must keep the two in step. Every QModelIndex carries its
 * Node as the internal pointer. Rename, create and delete ask the database first and change the
 * nodes only after it agrees.
 */
#include "storage/NaviFolderTreeModel.h"

#include "core/BidListModel.h"
#include "storage/NaviMessageTable.h"

#include <algorithm>
#include <utility>

// parent is null only for the root; each child is owned by its parent's vector.
struct NaviFolderTreeModel::Node
{
    NaviFolder folder;
    int unopened = 0;
    Node *parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;

    // Finds the node by a linear scan of its siblings. It must not be called on the root, whose
    // parent is null.
    int row() const
    {
        const auto &siblings = parent->children;
        for (size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i].get() == this)
                return int(i);
        return -1;
    }
};

namespace {

// A strict "less than" under BidListModel::compareText; it sets the order of siblings.
bool nameBefore(const QString &a, const QString &b)
{
    return BidListModel::compareText(a, b) < 0;
}

} // namespace

NaviFolderTreeModel::NaviFolderTreeModel(QObject *parent)
    : QAbstractItemModel(parent), m_root(std::make_unique<Node>())
{
}

NaviFolderTreeModel::~NaviFolderTreeModel() = default;

// An invalid index stands for the invisible root, so top-level folders are the children of m_root.
NaviFolderTreeModel::Node *NaviFolderTreeModel::nodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : m_root.get();
}

// The root and null both map to an invalid index, the reverse of nodeOf's reading.
QModelIndex NaviFolderTreeModel::indexOf(const Node *node) const
{
    if (!node || node == m_root.get())
        return {};
    return createIndex(node->row(), 0, const_cast<Node *>(node));
}

// Only column 0 exists. A row out of range, or a parent in another column, gives an invalid index.
QModelIndex NaviFolderTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const Node *p = nodeOf(parent);
    if (column != 0 || row < 0 || row >= int(p->children.size()) || (parent.isValid() && parent.column() != 0))
        return {};
    return createIndex(row, 0, p->children[size_t(row)].get());
}

QModelIndex NaviFolderTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    return indexOf(nodeOf(child)->parent);
}

int NaviFolderTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(nodeOf(parent)->children.size());
}

int NaviFolderTreeModel::columnCount(const QModelIndex &) const { return 1; }

QVariant NaviFolderTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const Node *n = nodeOf(index);
    switch (role) {
    // Display and edit give the same name, so an editor opens on the current name.
    case Qt::DisplayRole:
    case Qt::EditRole:
        return n->folder.name;
    case FolderIdRole:
        return n->folder.id;
    case StateIndexRole:
        return n->folder.stateIndex;
    case UnopenedCountRole:
        return n->unopened;
    case ImageIndexRole:
        return n->folder.imageIndex;
    case SelectImageIndexRole:
        return n->folder.selectImageIndex;
    default:
        return {};
    }
}

Qt::ItemFlags NaviFolderTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every folder takes drops; whether messages may land there is decided by acceptsMessagesFrom.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    if (!TableNaviFolderMaster::IsTopLevel(nodeOf(index)->folder.id))
        f |= Qt::ItemIsEditable;
    return f;
}

// Counts the siblings other than `except` whose name is not after `name`, which places the new
// name after any equal names. Example: siblings A, C, E and name D count A and C, giving 2.
// Skipping `except` lets setData place a node that is still in the list.
int NaviFolderTreeModel::sortedRow(const Node *parent, const QString &name, const Node *except) const
{
    int row = 0;
    for (const auto &c : parent->children)
        if (c.get() != except && !nameBefore(name, c->folder.name))
            ++row;
    return row;
}

bool NaviFolderTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    Node *n = nodeOf(index);
    const QString name = value.toString();
    // The database renames first; on refusal the node keeps its old name.
    const StoreResult r = TableNaviFolderMaster(m_loginId).RenameFolder(n->folder.id, name);
    if (!r.ok) {
        emit storeRefused(r.message);
        return false;
    }
    if (r.rows == 0)
        return false;  // the folder's own name: nothing changed
    n->folder.name = name;
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});

    // Keep the siblings in name order.
    Node *parentNode = n->parent;
    const int from = n->row();
    const int to = sortedRow(parentNode, name, n);  // position among the others
    if (to != from) {
        const QModelIndex parentIndex = indexOf(parentNode);
        // The destination of beginMoveRows counts the node still in place, so a move down needs
        // to+1. Example: from 0 with to 2 gives destination 3; after the erase at 0 and the insert
        // at 2, the node sits at row 2.
        beginMoveRows(parentIndex, from, from, parentIndex, to > from ? to + 1 : to);
        auto moving = std::move(parentNode->children[size_t(from)]);
        parentNode->children.erase(parentNode->children.begin() + from);
        parentNode->children.insert(parentNode->children.begin() + to, std::move(moving));
        endMoveRows();
    }
    return true;
}

void NaviFolderTreeModel::clear()
{
    load(QString());
}

void NaviFolderTreeModel::load(const QString &loginId)
{
    beginResetModel();
    m_loginId = loginId;
    // The old root and m_byId go together, so no stale pointer survives the reset.
    m_root = std::make_unique<Node>();
    m_byId.clear();
    if (!loginId.isEmpty()) {
        const QHash<QString, int> counts = NaviMessageTable(loginId).UnopenedByFolder();
        // Ordered by ID, so a parent is always read before its children. A
        // folder whose parent is missing hangs under its nearest ancestor.
        for (const NaviFolder &f : TableNaviFolderMaster(loginId).Load()) {
            Node *parentNode = m_root.get();
            for (QString up = TableNaviFolderMaster::ParentId(f.id); !up.isEmpty();
                 up = TableNaviFolderMaster::ParentId(up)) {
                if (Node *found = m_byId.value(up)) {
                    parentNode = found;
                    break;
                }
            }
            auto node = std::make_unique<Node>();
            node->folder = f;
            // A folder missing from the counts gets 0 from QHash::value.
            node->unopened = counts.value(f.id);
            node->parent = parentNode;
            m_byId.insert(f.id, node.get());
            // Each folder is inserted in name order as it arrives; equal names keep their load
            // order.
            const int row = sortedRow(parentNode, f.name, nullptr);
            parentNode->children.insert(parentNode->children.begin() + row, std::move(node));
        }
    }
    endResetModel();
}

void NaviFolderTreeModel::refreshCounts()
{
    // With no login nothing is loaded, so there is nothing to count.
    if (m_loginId.isEmpty())
        return;
    const QHash<QString, int> counts = NaviMessageTable(m_loginId).UnopenedByFolder();
    for (Node *n : std::as_const(m_byId)) {
        // A folder no longer in the counts drops to 0. Only folders whose count changed are
        // repainted.
        const int count = counts.value(n->folder.id);
        if (count == n->unopened)
            continue;
        n->unopened = count;
        const QModelIndex i = indexOf(n);
        emit dataChanged(i, i, {UnopenedCountRole});
    }
}

QModelIndex NaviFolderTreeModel::indexOfFolder(const QString &folderId) const
{
    return indexOf(m_byId.value(folderId));
}

QString NaviFolderTreeModel::folderId(const QModelIndex &index) const
{
    return index.isValid() ? nodeOf(index)->folder.id : QString();
}

int NaviFolderTreeModel::stateIndex(const QModelIndex &index) const
{
    return index.isValid() ? nodeOf(index)->folder.stateIndex : -1;
}

int NaviFolderTreeModel::unopenedCount(const QString &folderId) const
{
    const Node *n = m_byId.value(folderId);
    return n ? n->unopened : 0;
}

bool NaviFolderTreeModel::acceptsMessagesFrom(const QModelIndex &target, const QString &sourceFolderId) const
{
    const Node *source = m_byId.value(sourceFolderId);
    // An unknown source folder gives false. Messages may move only between distinct folders with
    // the same stateIndex, that is, received to received or sent to sent.
    return target.isValid() && source && nodeOf(target) != source
        && nodeOf(target)->folder.stateIndex == source->folder.stateIndex;
}

QModelIndex NaviFolderTreeModel::createFolder(const QModelIndex &parent)
{
    // An invalid parent is refused with a message, so this path never makes a top-level folder.
    if (!parent.isValid()) {
        emit storeRefused(QStringLiteral("フォルダを作る場所を選んでください。"));
        return {};
    }
    Node *parentNode = nodeOf(parent);
    const NewFolderResult r = TableNaviFolderMaster(m_loginId).CreateFolder(parentNode->folder.id);
    if (!r.result.ok) {
        emit storeRefused(r.result.message);
        return {};
    }
    auto node = std::make_unique<Node>();
    node->folder = r.item;
    node->parent = parentNode;
    Node *added = node.get();
    // The row follows the name the database chose for the new folder.
    const int row = sortedRow(parentNode, r.item.name, nullptr);
    beginInsertRows(parent, row, row);
    parentNode->children.insert(parentNode->children.begin() + row, std::move(node));
    m_byId.insert(r.item.id, added);
    endInsertRows();
    return indexOf(added);
}

bool NaviFolderTreeModel::deleteFolder(const QModelIndex &index)
{
    if (!index.isValid())
        return false;
    Node *n = nodeOf(index);
    const StoreResult r = TableNaviFolderMaster(m_loginId).DeleteFolder(n->folder.id);
    if (!r.ok) {
        emit storeRefused(r.message);
        return false;
    }
    Node *parentNode = n->parent;
    const int row = n->row();
    beginRemoveRows(indexOf(parentNode), row, row);
    // The ID is dropped while `n` is still alive; the erase below frees the node.
    m_byId.remove(n->folder.id);
    parentNode->children.erase(parentNode->children.begin() + row);
    endRemoveRows();
    return true;
}
