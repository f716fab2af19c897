#include "storage/NaviMessageListModel.h"

#include "core/Cp932.h"

#include <algorithm>
#include <numeric>

namespace {

const int FolderColumns = 9;
const int AuctionColumns = 6;

// Text order of the lists: Shift_JIS bytes, ASCII letters without case.
QByteArray caselessKey(const QString &text)
{
    QByteArray key = Cp932::fromUnicode(text);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; });
    return key;
}

} // namespace

NaviMessageListModel::NaviMessageListModel(Layout layout, QObject *parent)
    : QAbstractTableModel(parent), m_layout(layout)
{
}

int NaviMessageListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int NaviMessageListModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_layout == FolderLayout ? FolderColumns : AuctionColumns;
}

int NaviMessageListModel::iconIndex(int row) const
{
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
    return column == (m_layout == FolderLayout ? 5 : 2);
}

QVariant NaviMessageListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const NaviMessageRow &r = m_rows.at(index.row());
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
    const int n = int(m_rows.size());
    QVector<int> byPosition(n);
    std::iota(byPosition.begin(), byPosition.end(), 0);
    const bool descending = order == Qt::DescendingOrder;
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

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QVector<NaviMessageRow> sorted;
    sorted.reserve(n);
    QVector<int> moved(n);  // old row -> new row
    for (int to = 0; to < n; ++to) {
        moved[byPosition[to]] = to;
        sorted.append(std::move(m_rows[byPosition[to]]));
    }
    m_rows.swap(sorted);
    QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex &i : before)
        after.append(index(moved.at(i.row()), i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void NaviMessageListModel::reset(QVector<NaviMessageRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_unopened = int(std::count_if(m_rows.cbegin(), m_rows.cend(),
                                   [](const NaviMessageRow &r) { return r.unopened(); }));
    endResetModel();
}

void NaviMessageListModel::loadFolder(const QString &loginId, const QString &folderId, int stateIndex)
{
    m_loginId = loginId;
    m_folderId = folderId;
    m_auctionId.clear();
    const bool captionChanges = m_stateIndex != stateIndex;
    m_stateIndex = stateIndex;
    reset(NaviMessageTable(loginId).LoadFolder(folderId));
    if (captionChanges)
        emit headerDataChanged(Qt::Horizontal, 3, 3);
}

void NaviMessageListModel::loadAuction(const QString &loginId, const QString &auctionId)
{
    m_loginId = loginId;
    m_auctionId = auctionId;
    m_folderId.clear();
    reset(NaviMessageTable(loginId).LoadAuction(auctionId));
}

void NaviMessageListModel::clear()
{
    m_folderId.clear();
    m_auctionId.clear();
    reset({});
}

void NaviMessageListModel::showRows(const QString &loginId, QVector<NaviMessageRow> rows)
{
    m_loginId = loginId;
    m_folderId.clear();
    m_auctionId.clear();
    reset(std::move(rows));
}

void NaviMessageListModel::appendRows(const QVector<NaviMessageRow> &rows)
{
    if (rows.isEmpty())
        return;
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size() + rows.size() - 1);
    m_rows += rows;
    for (const NaviMessageRow &r : rows)
        m_unopened += r.unopened() ? 1 : 0;
    endInsertRows();
}

int NaviMessageListModel::findMessage(const QString &auctionId, int number) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).number == number && m_rows.at(i).aid.compare(auctionId, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString NaviMessageListModel::statusText() const
{
    return QStringLiteral("件数：%1（未開封：%2）").arg(m_rows.size()).arg(m_unopened);
}

void NaviMessageListModel::emitRowsChanged(int first, int last)
{
    if (first <= last)
        emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}

OpenedChange NaviMessageListModel::setOpened(const QList<int> &rows, bool opened)
{
    QVector<NaviMessageKey> keys;
    QList<int> listed;
    for (int row : rows) {
        if (row >= 0 && row < m_rows.size()) {
            keys.append(m_rows.at(row).key());
            listed.append(row);
        }
    }
    OpenedChange change = NaviMessageTable(m_loginId).SetOpened(keys, opened);
    if (!change.result.ok)
        return change;
    int first = int(m_rows.size()), last = -1;
    for (int k : change.changed) {
        const int row = listed.at(k);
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
    if (row < 0 || !m_rows.at(row).received || m_rows.at(row).opened == opened)
        return;
    m_rows[row].opened = opened;
    m_unopened += opened ? -1 : 1;
    emitRowsChanged(row, row);
}

MoveChange NaviMessageListModel::moveToFolder(const QList<int> &rows, const QString &targetFolderId)
{
    QList<int> listed;
    for (int row : rows)
        if (row >= 0 && row < m_rows.size() && !listed.contains(row))
            listed.append(row);
    std::sort(listed.begin(), listed.end());
    QVector<NaviMessageKey> keys;
    for (int row : listed)
        keys.append(m_rows.at(row).key());
    if (m_layout != FolderLayout) {
        MoveChange refused;
        refused.result.message = QStringLiteral("フォルダの一覧からだけ移動できます。");
        return refused;
    }
    MoveChange change = NaviMessageTable(m_loginId).MoveToFolder(keys, m_folderId, targetFolderId);
    if (!change.result.ok)
        return change;
    // Take the rows out from the bottom up, one block of neighbours at a time.
    int end = int(listed.size());
    while (end > 0) {
        int start = end - 1;
        while (start > 0 && listed.at(start - 1) == listed.at(start) - 1)
            --start;
        const int firstRow = listed.at(start), lastRow = listed.at(end - 1);
        beginRemoveRows(QModelIndex(), firstRow, lastRow);
        for (int row = firstRow; row <= lastRow; ++row)
            if (m_rows.at(row).unopened())
                --m_unopened;
        m_rows.remove(firstRow, lastRow - firstRow + 1);
        endRemoveRows();
        end = start;
    }
    return change;
}
