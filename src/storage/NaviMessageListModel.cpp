/*
 * Serves navi messages as a table, either a folder's list (FolderLayout, 9 columns) or one
 * auction's messages (AuctionLayout, 6 columns), with the layout fixed at construction. Rows live
 * in one of two stores. m_rows holds whole rows for auctions, showRows and appendRows. For a
 * folder (m_byStoredRow), only IDs and image groups are held, and whole rows are read in blocks on
 * demand into the m_read cache. Every fill raises m_fill, so a late background folder read is
 * dropped. Sorting builds a permutation that reorder applies to either store. Changes to opened
 * state and moves go to NaviMessageTable first, then update the rows and m_unopened.
 */
#include "storage/NaviMessageListModel.h"

#include "core/Cp932.h"
#include "storage/Database.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>
#include <numeric>
#include <utility>

namespace {

// Matches the cases of cellText and the folder caption list.
const int FolderColumns = 9;
// Matches the auction cases of cellText and the auction caption list.
const int AuctionColumns = 6;
// A folder's rows are read this many at a time around the row asked for
// (about three screens), and this many are kept.
const int ReadBlock = 128;
// Once the cache holds more rows than this, the rows read earliest are dropped.
const int KeptRows = 4096;
// A folder of up to this many messages is read at once; a larger one on a
// list thread, so that the window answers meanwhile.
const int ReadAtOnce = 20000;

// Text order of the lists: Shift_JIS bytes, ASCII letters without case.
QByteArray caselessKey(const QString &text)
{
    // The keys are compared as plain bytes by QByteArray's operator<.
    return Cp932::sortKey(text);
}

// The rows in the order of their images (0, 1, 2; descending 2, 1, 0), each
// image's rows in their present order.
QVector<int> orderByImage(const QVector<quint8> &groups, bool descending)
{
    // Makes three passes over the groups. Example: groups [2,0,1,0] ascending give [1,3,2,0];
    // descending give [0,2,1,3].
    QVector<int> order;
    order.reserve(groups.size());
    for (int k = 0; k < 3; ++k) {
        const quint8 group = quint8(descending ? 2 - k : k);
        for (int i = 0; i < groups.size(); ++i)
            if (groups.at(i) == group)
                order.append(i);
    }
    return order;
}

// Lets reorder skip the layout signals when a sort changes nothing.
bool isIdentity(const QVector<int> &order)
{
    for (int i = 0; i < order.size(); ++i)
        if (order.at(i) != i)
            return false;
    return true;
}

} // namespace

NaviMessageListModel::NaviMessageListModel(Layout layout, QObject *parent)
    : QAbstractTableModel(parent), m_layout(layout)
{
}

int NaviMessageListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // The row count comes from whichever store is in use.
    return int(m_byStoredRow ? m_ids.size() : m_rows.size());
}

// The returned reference points into m_read, and a later block read may erase that entry.
const NaviMessageRow &NaviMessageListModel::rowAt(int row) const
{
    if (!m_byStoredRow)
        return m_rows.at(row);
    const auto found = m_read.find(m_ids.at(row));
    if (found != m_read.end())
        return found->second;
    readBlockAround(row);
    return m_read.at(m_ids.at(row));
}

void NaviMessageListModel::readBlockAround(int row) const
{
    // Blocks are aligned to ReadBlock. Example: row 300 reads rows 256 up to 383, or fewer at the
    // end of the list.
    const int first = row - row % ReadBlock;
    const int last = std::min(int(m_ids.size()), first + ReadBlock);
    QVector<qint64> wanted;
    QVector<int> rowsOf;
    // Only rows not yet cached are asked for.
    for (int r = first; r < last; ++r) {
        if (m_read.find(m_ids.at(r)) == m_read.end()) {
            wanted.append(m_ids.at(r));
            rowsOf.append(r);
        }
    }
    QVector<NaviMessageRow> read;
    try {
        read = NaviMessageTable(m_loginId).LoadMessages(wanted);
    } catch (const std::exception &e) {
        // A list being painted cannot stop: the rows show empty this time.
        qWarning() << "navi rows not read:" << e.what();
        read = QVector<NaviMessageRow>(wanted.size());
    }
    for (int i = 0; i < wanted.size(); ++i) {
        NaviMessageRow &r = read[i];
        // read[i] is taken as the row of wanted[i]. The ID comes from the list, so the empty rows
        // of a failed read are still keyed.
        r.id = wanted.at(i);
        // The list's own state of the row decides its image.
        const quint8 group = m_groups.at(rowsOf.at(i));
        r.received = group != 2;
        r.opened = group == 1;
        m_read.emplace(r.id, std::move(r));
        m_readOrder.push_back(wanted.at(i));
    }
    // Drops the earliest-read IDs in FIFO order. IDs of the block just read are skipped, so the
    // row the caller asked for stays in the cache.
    while (m_read.size() > size_t(KeptRows) && !m_readOrder.empty()) {
        const qint64 oldest = m_readOrder.front();
        m_readOrder.pop_front();
        if (std::find(wanted.cbegin(), wanted.cend(), oldest) == wanted.cend())
            m_read.erase(oldest);
    }
}

// Keeps a cached row's flags in step with its group, because the cached flags answer the display
// roles.
void NaviMessageListModel::setGroup(int row, quint8 group)
{
    m_groups[row] = group;
    const auto found = m_read.find(m_ids.at(row));
    if (found != m_read.end()) {
        found->second.received = group != 2;
        found->second.opened = group == 1;
    }
}

int NaviMessageListModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_layout == FolderLayout ? FolderColumns : AuctionColumns;
}

int NaviMessageListModel::iconIndex(int row) const
{
    // In the in-memory store, a sent row shows image 2 in a folder and image 3 in an auction list.
    if (m_byStoredRow)
        return m_groups.at(row);   // a folder's groups are its images
    const NaviMessageRow &r = m_rows.at(row);
    if (!r.received)
        return m_layout == FolderLayout ? 2 : 3;
    return r.opened ? 1 : 0;
}

QString NaviMessageListModel::cellText(const NaviMessageRow &r, int column) const
{
    if (m_layout == AuctionLayout) {
        switch (column) {
        case 1: return r.writeId;
        case 2: return QString::number(r.number);
        case 3: return r.subject;
        case 4: return r.message;
        case 5: return r.writeDate;
        default: return QString();
        }
    }
    switch (column) {
    case 1: return r.aid;
    case 2: return r.title;
    case 3: return r.displayId;
    case 4: return r.name;
    case 5: return QString::number(r.number);
    case 6: return r.subject;
    case 7: return r.message;
    case 8: return r.writeDate;
    default: return QString();
    }
}

bool NaviMessageListModel::numericColumn(int column) const
{
    // The "No" column, sorted by the message number.
    return column == (m_layout == FolderLayout ? 5 : 2);
}

QVariant NaviMessageListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // Both answered without rowAt where possible, so painting icons or unopened marks in a folder
    // reads no rows.
    if (role == IconIndexRole)
        return iconIndex(index.row());
    if (role == UnopenedRole && m_byStoredRow)
        return m_groups.at(index.row()) == 0;
    const NaviMessageRow &r = rowAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return cellText(r, index.column());
    case IconIndexRole:
        return iconIndex(index.row());
    case UnopenedRole:
        return r.unopened();
    case ReceivedRole:
        return r.received;
    case AuctionIdRole:
        return r.aid;
    case NumberRole:
        return r.number;
    default:
        return {};
    }
}

QVariant NaviMessageListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return {};
    if (m_layout == AuctionLayout) {
        static const QStringList captions = {QString(), QStringLiteral("投稿者"), QStringLiteral("No"),
                                             QStringLiteral("件名"), QStringLiteral("メッセージ"),
                                             QStringLiteral("投稿日")};
        return captions.at(section);
    }
    static const QStringList captions = {QString(), QStringLiteral("商品ID"), QStringLiteral("商品名"),
                                         QStringLiteral("投稿者"), QStringLiteral("氏名"), QStringLiteral("No"),
                                         QStringLiteral("件名"), QStringLiteral("メッセージ"),
                                         QStringLiteral("投稿日時")};
    // In a sent folder (stateIndex 1) column 3 names the recipient. beginFolder signals this
    // caption change.
    if (section == 3 && m_stateIndex == 1)
        return QStringLiteral("送信先");
    return captions.at(section);
}

Qt::ItemFlags NaviMessageListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

void NaviMessageListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    // A folder's rows are not in memory, so its sort asks the database.
    if (m_byStoredRow) {
        sortByStoredRow(column, order == Qt::DescendingOrder);
        return;
    }
    const int n = int(m_rows.size());
    QVector<int> byPosition(n);
    std::iota(byPosition.begin(), byPosition.end(), 0);
    const bool descending = order == Qt::DescendingOrder;
    // stable_sort keeps equal keys in their present order. Descending swaps the arguments instead
    // of reversing the result, so ties keep their present order there too.
    auto sortBy = [&](const auto &keys) {
        std::stable_sort(byPosition.begin(), byPosition.end(), [&](int a, int b) {
            return descending ? keys[b] < keys[a] : keys[a] < keys[b];
        });
    };
    // Keys are made once per row; comparing them is then cheap.
    if (column == 0 || numericColumn(column)) {
        QVector<qint64> keys(n);
        for (int i = 0; i < n; ++i)
            keys[i] = column == 0 ? iconIndex(i) : m_rows.at(i).number;
        sortBy(keys);
    } else {
        QVector<QByteArray> keys(n);
        for (int i = 0; i < n; ++i)
            keys[i] = caselessKey(cellText(m_rows.at(i), column));
        sortBy(keys);
    }

    reorder(byPosition);
}

void NaviMessageListModel::sortByStoredRow(int column, bool descending)
{
    const int n = int(m_ids.size());
    QVector<int> byPosition(n);
    std::iota(byPosition.begin(), byPosition.end(), 0);
    // The image column sorts by the held groups alone, with no database read.
    if (column == 0) {
        reorder(orderByImage(m_groups, descending));
        return;
    }
    // The sorted column of every stored row of the folder, matched to the
    // rows listed through their stored row numbers.
    QVector<QString> texts;
    QVector<qint64> numbers;
    QVector<qint64> ids;
    try {
        // Gives each stored row's ID together with its text or number for the column.
        ids = NaviMessageTable(m_loginId).FolderColumn(m_folderId, column, &texts, &numbers);
    } catch (const std::exception &e) {
        qWarning() << "navi list not sorted:" << e.what();
        return;
    }
    // (ID, position) pairs sorted by ID. equal_range compares IDs only, so an ID listed more than
    // once reaches every position. Rows absent from the result keep key 0 or an empty key.
    std::vector<std::pair<qint64, int>> positionOf(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        positionOf[size_t(i)] = {m_ids.at(i), i};
    std::sort(positionOf.begin(), positionOf.end());
    auto positionsOf = [&](qint64 id) {
        return std::equal_range(positionOf.begin(), positionOf.end(), std::pair<qint64, int>(id, -1),
                                [](const auto &a, const auto &b) { return a.first < b.first; });
    };
    auto sortBy = [&](const auto &keys) {
        std::stable_sort(byPosition.begin(), byPosition.end(), [&](int a, int b) {
            return descending ? keys[b] < keys[a] : keys[a] < keys[b];
        });
    };
    if (numericColumn(column)) {
        QVector<qint64> keys(n, 0);
        for (int k = 0; k < ids.size(); ++k)
            for (auto [it, end] = positionsOf(ids.at(k)); it != end; ++it)
                keys[it->second] = int(numbers.at(k));
        sortBy(keys);
    } else {
        QVector<QByteArray> keys(n);
        for (int k = 0; k < ids.size(); ++k) {
            auto [it, end] = positionsOf(ids.at(k));
            if (it == end)
                continue;
            const QByteArray key = caselessKey(texts.at(k));
            for (; it != end; ++it)
                keys[it->second] = key;
        }
        sortBy(keys);
    }
    reorder(byPosition);
}

void NaviMessageListModel::reorder(const QVector<int> &byPosition)
{
    if (isIdentity(byPosition))
        return;   // already in this order: nothing to lay out again
    // byPosition[to] is the old row; `moved` inverts it. Example: [2,0,1] gives moved [1,2,0], so
    // old row 2 goes to row 0.
    const int n = int(byPosition.size());
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QVector<int> moved(n);  // old row -> new row
    for (int to = 0; to < n; ++to)
        moved[byPosition[to]] = to;
    if (m_byStoredRow) {
        QVector<qint64> ids(n);
        QVector<quint8> groups(n);
        for (int to = 0; to < n; ++to) {
            ids[to] = m_ids.at(byPosition[to]);
            groups[to] = m_groups.at(byPosition[to]);
        }
        m_ids.swap(ids);
        m_groups.swap(groups);
    } else {
        QVector<NaviMessageRow> sorted;
        sorted.reserve(n);
        for (int to = 0; to < n; ++to)
            sorted.append(std::move(m_rows[byPosition[to]]));
        m_rows.swap(sorted);
    }
    // Persistent indexes are remapped after the swap. The row count is unchanged, so index() stays
    // in range.
    QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex &i : before)
        after.append(index(moved.at(i.row()), i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void NaviMessageListModel::reset(QVector<NaviMessageRow> rows)
{
    // Switches to the in-memory store and drops the stored-row IDs, groups and cache.
    beginResetModel();
    m_byStoredRow = false;
    m_ids.clear();
    m_groups.clear();
    m_read.clear();
    m_readOrder.clear();
    m_rows = std::move(rows);
    m_unopened = int(std::count_if(m_rows.cbegin(), m_rows.cend(),
                                   [](const NaviMessageRow &r) { return r.unopened(); }));
    endResetModel();
}

void NaviMessageListModel::beginFolder(const QString &loginId, const QString &folderId, int stateIndex)
{
    // Any background read still running is dropped when it finishes. The rows stay until
    // showFolder replaces them.
    ++m_fill;
    m_reading = false;
    m_loginId = loginId;
    m_folderId = folderId;
    m_auctionId.clear();
    const bool captionChanges = m_stateIndex != stateIndex;
    m_stateIndex = stateIndex;
    if (captionChanges)
        emit headerDataChanged(Qt::Horizontal, 3, 3);
}

void NaviMessageListModel::showFolder(FolderMessageIds folder)
{
    const QString folderId = m_folderId;
    // The first reset empties the in-memory store and the cache; the second installs the IDs.
    // Unopened rows are those in group 0.
    reset({});
    m_folderId = folderId;
    beginResetModel();
    m_byStoredRow = true;
    m_ids = std::move(folder.ids);
    m_groups = std::move(folder.groups);
    m_unopened = int(std::count(m_groups.cbegin(), m_groups.cend(), quint8(0)));
    endResetModel();
}

void NaviMessageListModel::loadFolder(const QString &loginId, const QString &folderId, int stateIndex)
{
    FolderMessageIds folder = NaviMessageTable(loginId).FolderIds(folderId);
    beginFolder(loginId, folderId, stateIndex);
    showFolder(std::move(folder));
}

void NaviMessageListModel::loadFolderSoon(const QString &loginId, const QString &folderId, int stateIndex,
                                          int sortColumn, bool descending)
{
    // Rows ordered by their images before they are shown: the sort that
    // follows then has nothing to do.
    auto arrange = [sortColumn, descending](FolderMessageIds &read) {
        // Arranges only when the list is sorted by image and the read is whole. The following sort
        // then finds the identity order and lays out nothing.
        if (sortColumn != 0 || !read.complete)
            return;
        const QVector<int> order = orderByImage(read.groups, descending);
        QVector<qint64> ids(order.size());
        QVector<quint8> groups(order.size());
        for (int i = 0; i < order.size(); ++i) {
            ids[i] = read.ids.at(order.at(i));
            groups[i] = read.groups.at(order.at(i));
        }
        read.ids.swap(ids);
        read.groups.swap(groups);
    };
    // Reads at most ReadAtOnce IDs here. A folder that does not fit is read in full on a pool
    // thread.
    FolderMessageIds folder = NaviMessageTable(loginId).FolderIds(folderId, ReadAtOnce);
    arrange(folder);
    beginFolder(loginId, folderId, stateIndex);
    if (folder.complete) {
        showFolder(std::move(folder));
        emit folderRead();
        return;
    }
    // Empty until the rows are in; a fill meanwhile drops this one.
    showFolder({});
    m_reading = true;
    // The handler compares this number with m_fill, so a result arriving after another fill is
    // discarded. The watcher belongs to the model and is freed by deleteLater in the handler.
    const quint64 fill = m_fill;
    auto *watcher = new QFutureWatcher<FolderMessageIds>(this);
    connect(watcher, &QFutureWatcher<FolderMessageIds>::finished, this, [this, watcher, fill] {
        watcher->deleteLater();
        if (fill != m_fill)
            return;
        m_reading = false;
        FolderMessageIds read = watcher->future().takeResult();
        if (!read.complete)
            qWarning() << "navi folder not read";
        showFolder(std::move(read));
        emit folderRead();
    });
    // Captures only copies of the two IDs and `arrange`, which itself holds just the sort column
    // and direction.
    watcher->setFuture(QtConcurrent::run([loginId, folderId, arrange] {
        FolderMessageIds read;
        try {
            Db::WithReadConnection(
                [&](const QSqlDatabase &db) { read = ReadFolderIds(db, loginId, folderId); });
        } catch (const std::exception &e) {
            qWarning() << "navi folder not read:" << e.what();
            // On failure the list is shown empty, after a warning in the handler.
            read = FolderMessageIds();
            read.complete = false;
        }
        arrange(read);
        return read;
    }));
}

void NaviMessageListModel::loadAuction(const QString &loginId, const QString &auctionId)
{
    ++m_fill;
    m_reading = false;
    m_loginId = loginId;
    m_auctionId = auctionId;
    m_folderId.clear();
    // Auction messages are held whole in memory.
    reset(NaviMessageTable(loginId).LoadAuction(auctionId));
}

void NaviMessageListModel::clear()
{
    ++m_fill;
    m_reading = false;
    m_folderId.clear();
    m_auctionId.clear();
    reset({});
}

void NaviMessageListModel::showRows(const QString &loginId, QVector<NaviMessageRow> rows)
{
    ++m_fill;
    m_reading = false;
    m_loginId = loginId;
    m_folderId.clear();
    m_auctionId.clear();
    reset(std::move(rows));
}

void NaviMessageListModel::appendRows(const QVector<NaviMessageRow> &rows)
{
    // Only the in-memory store takes appended rows; a folder's stored-row list ignores them.
    if (rows.isEmpty() || m_byStoredRow)
        return;
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size() + rows.size() - 1);
    m_rows += rows;
    for (const NaviMessageRow &r : rows)
        m_unopened += r.unopened() ? 1 : 0;
    endInsertRows();
}

int NaviMessageListModel::findMessage(const QString &auctionId, int number) const
{
    if (m_byStoredRow) {
        // Asks the database which stored rows of this folder hold the auction and number, then
        // returns the first listed row with one of them. A failed read returns -1.
        QVector<qint64> ids;
        try {
            ids = NaviMessageTable(m_loginId).FolderIdsOf(m_folderId, auctionId, number);
        } catch (const std::exception &e) {
            qWarning() << "navi message not looked up:" << e.what();
        }
        if (ids.isEmpty())
            return -1;
        for (int i = 0; i < m_ids.size(); ++i)
            if (ids.contains(m_ids.at(i)))
                return i;
        return -1;
    }
    // The auction ID is compared without case.
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).number == number && m_rows.at(i).aid.compare(auctionId, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString NaviMessageListModel::statusText() const
{
    return QStringLiteral("件数：%1（未開封：%2）").arg(rowCount()).arg(m_unopened);
}

void NaviMessageListModel::emitRowsChanged(int first, int last)
{
    // Nothing is signalled when first > last, for example when no row changed.
    if (first <= last)
        emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}

OpenedChange NaviMessageListModel::setOpened(const QList<int> &rows, bool opened)
{
    QVector<NaviMessageKey> keys;
    QList<int> listed;
    // Rows out of range are dropped. `listed` stays parallel to `keys`.
    for (int row : rows) {
        if (row >= 0 && row < rowCount()) {
            keys.append(rowAt(row).key());
            listed.append(row);
        }
    }
    OpenedChange change = NaviMessageTable(m_loginId).SetOpened(keys, opened);
    if (!change.result.ok)
        return change;
    int first = rowCount(), last = -1;
    // change.changed holds positions in `keys`, hence in `listed`. Each changed message moves
    // m_unopened by one, and a single dataChanged covers the span from first to last.
    for (int k : change.changed) {
        const int row = listed.at(k);
        if (m_byStoredRow)
            setGroup(row, opened ? 1 : 0);
        else
            m_rows[row].opened = opened;
        m_unopened += opened ? -1 : 1;
        first = std::min(first, row);
        last = std::max(last, row);
    }
    emitRowsChanged(first, last);
    return change;
}

void NaviMessageListModel::showOpened(const QString &auctionId, int number, bool opened)
{
    const int row = findMessage(auctionId, number);
    if (row < 0)
        return;
    if (m_byStoredRow) {
        // Reflects a change made elsewhere. Sent rows and rows already in that state are skipped,
        // so m_unopened does not drift.
        if (m_groups.at(row) == 2 || (m_groups.at(row) == 1) == opened)
            return;
        setGroup(row, opened ? 1 : 0);
    } else {
        if (!m_rows.at(row).received || m_rows.at(row).opened == opened)
            return;
        m_rows[row].opened = opened;
    }
    m_unopened += opened ? -1 : 1;
    emitRowsChanged(row, row);
}

void NaviMessageListModel::showSellerName(const QString &sellerId, const QString &name)
{
    // Only rows in the cache are changed, and the whole list is repainted because their positions
    // are not tracked.
    if (m_byStoredRow) {
        // Rows read later read the stored name; those read already change.
        bool shown = false;
        for (auto &[id, r] : m_read) {
            if (r.displayId.compare(sellerId, Qt::CaseInsensitive) == 0 && r.name != name) {
                r.name = name;
                shown = true;
            }
        }
        if (shown)
            emitRowsChanged(0, rowCount() - 1);
        return;
    }
    int first = -1, last = -1;
    for (int row = 0; row < m_rows.size(); ++row) {
        NaviMessageRow &r = m_rows[row];
        if (r.displayId.compare(sellerId, Qt::CaseInsensitive) != 0 || r.name == name)
            continue;
        r.name = name;
        first = first < 0 ? row : first;
        last = row;
    }
    if (first >= 0)
        emitRowsChanged(first, last);
}

MoveChange NaviMessageListModel::moveToFolder(const QList<int> &rows, const QString &targetFolderId)
{
    QList<int> listed;
    for (int row : rows)
        if (row >= 0 && row < rowCount())
            listed.append(row);
    // Sorted and without duplicates, so the block removal below sees each row once, in order.
    std::sort(listed.begin(), listed.end());
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    QVector<NaviMessageKey> keys;
    for (int row : listed)
        keys.append(rowAt(row).key());
    if (m_layout != FolderLayout) {
        MoveChange refused;
        // A refused result returned with this message; the database is not asked.
        refused.result.message = QStringLiteral("フォルダの一覧からだけ移動できます。");
        return refused;
    }
    MoveChange change = NaviMessageTable(m_loginId).MoveToFolder(keys, m_folderId, targetFolderId);
    if (!change.result.ok)
        return change;
    // Take the rows out from the bottom up, one block of neighbours at a time.
    int end = int(listed.size());
    // Works from the bottom up, so the row numbers of the blocks still to go stay valid. Example:
    // [2,3,7] removes 7..7, then 2..3.
    while (end > 0) {
        int start = end - 1;
        while (start > 0 && listed.at(start - 1) == listed.at(start) - 1)
            --start;
        const int firstRow = listed.at(start), lastRow = listed.at(end - 1);
        beginRemoveRows(QModelIndex(), firstRow, lastRow);
        // m_unopened is lowered before the rows disappear, while their groups or flags can still
        // be read.
        for (int row = firstRow; row <= lastRow; ++row)
            if (m_byStoredRow ? m_groups.at(row) == 0 : m_rows.at(row).unopened())
                --m_unopened;
        if (m_byStoredRow) {
            m_ids.remove(firstRow, lastRow - firstRow + 1);
            m_groups.remove(firstRow, lastRow - firstRow + 1);
        } else {
            m_rows.remove(firstRow, lastRow - firstRow + 1);
        }
        endRemoveRows();
        end = start;
    }
    return change;
}
