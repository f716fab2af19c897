/*
 * Holds the won-auction rows in one flat list with no child items: model column 0 is each row's
 * caption and column c + 1 is its sub-item c. Edits replace texts in place and emit dataChanged
 * over the cells they touch. A sort first works out an order vector with every key computed once
 * per row, then moves the rows through it in place; sortRows also moves persistent indexes to the
 * rows' new positions. Dragged rows leave as their auction IDs, a QStringList written with
 * QDataStream under MimeType.
 */
#include "core/BidListModel.h"

#include "core/TextUtils.h"

#include "core/Cp932.h"

#include <QMimeData>
#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

const char *BidListModel::MimeType = "application/x-tessaly-bidrows";

namespace {

// Model columns compared by value: the caption (0), the price (model column 6) and the navi count
// (model column 8); every other column is compared by its text key.
bool isNumericColumn(int column)
{
    return column == 0 || column == BidListModel::PriceSubItem + 1
        || column == BidListModel::NaviCountSubItem + 1;
}

// Text order of the list: the Shift_JIS bytes, ASCII letters without case.
QByteArray textKey(const QString &text)
{
    return Cp932::sortKey(text);
}

// An empty order counts as identity, so SortRows leaves an empty or already ordered list
// untouched.
bool isIdentity(const QVector<int> &order)
{
    for (int i = 0; i < order.size(); ++i)
        if (order[i] != i)
            return false;
    return true;
}

int sign(qint64 v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// When one key is a prefix of the other, the shorter comes first: "ab" against "abc" gives -1.
int compareBytes(const QByteArray &a, const QByteArray &b)
{
    // memcmp compares the bytes as unsigned; titles share long beginnings.
    const qsizetype n = std::min(a.size(), b.size());
    const int c = n > 0 ? std::memcmp(a.constData(), b.constData(), size_t(n)) : 0;
    if (c != 0)
        return c < 0 ? -1 : 1;
    return sign(qint64(a.size()) - b.size());
}

} // namespace

BidListModel::BidListModel(QObject *parent) : QAbstractItemModel(parent) {}

// The list is flat: any valid parent, or a row or column out of range, gives an invalid index.
QModelIndex BidListModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= m_rows.size() || column < 0 || column >= ColumnCount)
        return {};
    return createIndex(row, column);
}

QModelIndex BidListModel::parent(const QModelIndex &) const { return {}; }

int BidListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int BidListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Only display and edit roles carry data; any other role gets an empty QVariant here.
QVariant BidListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return text(index.row(), index.column());
    return {};
}

QVariant BidListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    const QStringList &captions = headerCaptions();
    return section >= 0 && section < captions.size() ? QVariant(captions.at(section)) : QVariant();
}

Qt::ItemFlags BidListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled
        | Qt::ItemNeverHasChildren;
}

Qt::DropActions BidListModel::supportedDragActions() const { return Qt::MoveAction; }

QStringList BidListModel::mimeTypes() const { return {QString::fromLatin1(MimeType)}; }

QMimeData *BidListModel::mimeData(const QModelIndexList &indexes) const
{
    // The dragged rows travel as their auction IDs, in list order.
    QList<int> rows;
    // The selection holds one index per selected cell, so each row shows up once per column and
    // repeats are dropped here.
    for (const QModelIndex &i : indexes)
        if (i.isValid() && !rows.contains(i.row()))
            rows.append(i.row());
    std::sort(rows.begin(), rows.end());
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    QStringList ids;
    for (int r : rows)
        ids.append(m_rows.at(r).sub[BidColumn::Aid]);
    out << ids;
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(MimeType), payload);
    return mime;
}

void BidListModel::appendRows(const QVector<BidListRow> &rows)
{
    appendRows(rows.cbegin(), rows.cend());
}

// An empty range returns before any signal. Three rows appended to ten open the bracket 10..12.
void BidListModel::appendRows(QVector<BidListRow>::const_iterator first,
                              QVector<BidListRow>::const_iterator last)
{
    const int n = int(last - first);
    if (n <= 0)
        return;
    const int start = int(m_rows.size());
    beginInsertRows(QModelIndex(), start, start + n - 1);
    m_rows.reserve(start + n);
    for (auto it = first; it != last; ++it)
        m_rows.append(*it);
    endInsertRows();
}

void BidListModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

// A row out of range is ignored without a signal.
void BidListModel::removeRowAt(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    endRemoveRows();
}

QString BidListModel::text(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= ColumnCount)
        return {};
    const BidListRow &r = m_rows.at(row);
    // Model column c maps to sub-item c - 1.
    return column == 0 ? r.caption : r.sub[size_t(column - 1)];
}

void BidListModel::setSubItem(int row, int subItem, const QString &value)
{
    if (row < 0 || row >= m_rows.size() || subItem < 0 || subItem >= BidListRow::SubItemCount)
        return;
    m_rows[row].sub[size_t(subItem)] = value;
    // The navi count decides the row's weight: repaint the whole row.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void BidListModel::setCaption(int row, const QString &caption)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].caption = caption;
    // Only the caption cell is repainted.
    emit dataChanged(index(row, 0), index(row, 0));
}

void BidListModel::setIcon(int row, int icon)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].icon = icon;
    // Only column 0 is repainted.
    emit dataChanged(index(row, 0), index(row, 0));
}

// The signal spans from the first changed row to the last, unchanged rows between them included:
// changes at rows 2 and 9 give one dataChanged over 2..9.
int BidListModel::updateRows(const std::function<bool(BidListRow &)> &change)
{
    int first = -1, last = -1, changed = 0;
    for (int r = 0; r < m_rows.size(); ++r) {
        if (!change(m_rows[r]))
            continue;
        if (first < 0)
            first = r;
        last = r;
        ++changed;
    }
    // One signal over the span of the changed rows: the view repaints once.
    if (changed > 0)
        emit dataChanged(index(first, 0), index(last, ColumnCount - 1));
    return changed;
}

// Sub-item numbers out of range are skipped, yet a row with a matching ID still counts as changed.
int BidListModel::setSubItems(const QSet<QString> &auctionIds, const QList<int> &subItems, const QString &value)
{
    return updateRows([&](BidListRow &row) {
        if (!auctionIds.contains(row.sub[BidColumn::Aid]))
            return false;
        for (int s : subItems)
            if (s >= 0 && s < BidListRow::SubItemCount)
                row.sub[size_t(s)] = value;
        return true;
    });
}

// The rows are sorted, their duplicates dropped and indexes out of range removed. They are copied
// out before any removal, since every removal shifts the rows below it.
QVector<BidListRow> BidListModel::takeRows(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int r) { return r < 0 || r >= m_rows.size(); }),
               rows.end());
    QVector<BidListRow> taken;
    taken.reserve(rows.size());
    for (int r : rows)
        taken.append(m_rows.at(r));
    // From the bottom up, one bracket per run of neighbouring rows.
    int k = int(rows.size()) - 1;
    while (k >= 0) {
        int top = k;
        while (top > 0 && rows.at(top - 1) == rows.at(top) - 1)
            --top;
        beginRemoveRows(QModelIndex(), rows.at(top), rows.at(k));
        m_rows.erase(m_rows.begin() + rows.at(top), m_rows.begin() + rows.at(k) + 1);
        endRemoveRows();
        k = top - 1;
    }
    return taken;
}

// Every digit anywhere in the text counts, so "  -12,500円" gives -12500 and "abc" gives 0. Empty
// text gives -1, which puts it before a zero.
qint64 BidListModel::numericKey(const QString &text)
{
    if (text.isEmpty())
        return -1;
    // The sign is the first character after leading blanks.
    qsizetype lead = 0;
    while (lead < text.size() && text.at(lead).isSpace())
        ++lead;
    // Both the ASCII minus and the full-width minus (U+FF0D) mark the value negative.
    const bool negative = lead < text.size()
        && (text.at(lead) == QLatin1Char('-') || text.at(lead) == QChar(0xFF0D));
    qint64 value = 0;
    for (QChar c : text) {
        int d = -1;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            d = c.unicode() - '0';
        else if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19)
            d = c.unicode() - 0xFF10;
        if (d < 0)
            continue;   // commas (half- and full-width) and other marks carry no value
        if (value > (std::numeric_limits<qint64>::max() - d) / 10)
            break;      // absurdly long numbers keep their leading digits' value
        value = value * 10 + d;
    }
    return negative ? -value : value;
}

qint64 BidListModel::naviCountKey(const QString &text)
{
    return ParseNaviCount(text).second;
}

// byIcon only matters on column 0. The navi-count check comes before isNumericColumn because that
// column is numeric too. Each call rebuilds the text keys; sortOrder avoids this by building each
// key once.
int BidListModel::compareRows(const BidListRow &a, const BidListRow &b, int column, bool byIcon)
{
    if (column == 0 && byIcon)
        return sign(qint64(a.icon) - b.icon);
    const QString &ta = column == 0 ? a.caption : a.sub[size_t(column - 1)];
    const QString &tb = column == 0 ? b.caption : b.sub[size_t(column - 1)];
    if (column == NaviCountSubItem + 1)
        return sign(naviCountKey(ta) - naviCountKey(tb));
    if (isNumericColumn(column))
        return sign(numericKey(ta) - numericKey(tb));
    return compareBytes(textKey(ta), textKey(tb));
}

int BidListModel::compareRows(int a, int b, int column, bool byIcon) const
{
    return compareRows(m_rows.at(a), m_rows.at(b), column, byIcon);
}

// order[i] is the old index of the row that goes to position i.
QVector<int> BidListModel::sortOrder(const QVector<BidListRow> &rows, int column, bool descending, bool byIcon)
{
    const int n = int(rows.size());
    // Keys are computed once per row, then the row order is sorted.
    QVector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // stable_sort keeps rows with equal icons in their present order.
    if (column == 0 && byIcon) {
        std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
            const int c = sign(qint64(rows[x].icon) - rows[y].icon);
            return descending ? c > 0 : c < 0;
        });
    } else if (isNumericColumn(column)) {
        // Each key beside its row's position: equal keys keep their order.
        std::vector<std::pair<qint64, int>> keys(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const QString &t = column == 0 ? rows[i].caption : rows[i].sub[size_t(column - 1)];
            keys[size_t(i)] = {column == NaviCountSubItem + 1 ? naviCountKey(t) : numericKey(t), i};
        }
        const auto before = [descending](const std::pair<qint64, int> &x, const std::pair<qint64, int> &y) {
            if (x.first != y.first)
                return descending ? x.first > y.first : x.first < y.first;
            return x.second < y.second;
        };
        // An order that already holds leaves `order` as the identity, which lets SortRows skip the
        // move.
        if (!std::is_sorted(keys.begin(), keys.end(), before)) {
            std::sort(keys.begin(), keys.end(), before);
            for (int i = 0; i < n; ++i)
                order[i] = keys[size_t(i)].second;
        }
    } else {
        QVector<QByteArray> keys(n);
        for (int i = 0; i < n; ++i)
            keys[i] = textKey(rows[i].sub[size_t(column - 1)]);
        std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
            const int c = compareBytes(keys[x], keys[y]);
            return descending ? c > 0 : c < 0;
        });
    }
    return order;
}

// A column out of range leaves the rows as they are.
void BidListModel::SortRows(QVector<BidListRow> &rows, int column, bool descending, bool byIcon)
{
    if (column < 0 || column >= ColumnCount)
        return;
    const QVector<int> order = sortOrder(rows, column, descending, byIcon);
    if (isIdentity(order))
        return;   // already in this order
    permuteInPlace(rows, order);
}

void BidListModel::permuteInPlace(QVector<BidListRow> &rows, const QVector<int> &order)
{
    // Row i takes the row at order[i]: each cycle of the permutation is
    // walked once, so no second list of a hundred thousand rows is needed.
    std::vector<bool> placed(static_cast<size_t>(rows.size()), false);
    for (int start = 0; start < rows.size(); ++start) {
        if (placed[size_t(start)])
            continue;
        // Example: order {2, 0, 1} moves old row 2 to 0 and old row 1 to 2, then puts the saved
        // first row at 1, giving [r2, r0, r1].
        BidListRow first = std::move(rows[start]);
        int at = start;
        for (;;) {
            placed[size_t(at)] = true;
            const int from = order[at];
            if (from == start) {
                rows[at] = std::move(first);
                break;
            }
            rows[at] = std::move(rows[from]);
            at = from;
        }
    }
}

// Unlike SortRows, this always permutes and signals, even when the order does not change.
void BidListModel::sortRows(int column, bool descending, bool byIcon)
{
    if (column < 0 || column >= ColumnCount)
        return;
    const int n = int(m_rows.size());
    // Views must hear of the change before the rows move, and the persistent indexes must be
    // remapped before layoutChanged.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QVector<int> order = sortOrder(m_rows, column, descending, byIcon);
    // newPos inverts order: order {2, 0, 1} gives newPos {1, 2, 0}, so a persistent index on old
    // row 0 moves to row 1.
    QVector<int> newPos(n);
    for (int i = 0; i < n; ++i)
        newPos[order[i]] = i;
    permuteInPlace(m_rows, order);

    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &i : from)
        to.append(index(newPos[i.row()], i.column()));
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void BidListModel::setRows(QVector<BidListRow> rows)
{
    replaceRows(std::move(rows));
}

// The swap hands the old rows back without copying them, and the reset makes the view lay out
// once.
QVector<BidListRow> BidListModel::replaceRows(QVector<BidListRow> rows)
{
    beginResetModel();
    std::swap(m_rows, rows);
    endResetModel();
    return rows;
}

int BidListModel::compareText(const QString &a, const QString &b)
{
    return compareBytes(textKey(a), textKey(b));
}

// Built once: an empty caption for column 0, then one caption for each of the 17 sub-items, 18 in
// all.
QStringList BidListModel::headerCaptions()
{
    static const QStringList captions = {
        QString(), QStringLiteral("商品ID"), QStringLiteral("商品名"), QStringLiteral("出品者"),
        QStringLiteral("氏名"), QStringLiteral("個数"), QStringLiteral("落札価格"),
        QStringLiteral("終了日時"), QStringLiteral("ナビ件数"), QStringLiteral("住所連絡"),
        QStringLiteral("支払い"), QStringLiteral("受取り"), QStringLiteral("評価"),
        QStringLiteral("終了"), QStringLiteral("連絡方法"), QStringLiteral("要評価"),
        QStringLiteral("メモ"), QStringLiteral("URL")};
    return captions;
}

// A negative `from` starts at row 0. The match is exact and case-sensitive.
int BidListModel::findRow(int subItem, const QString &value, int from) const
{
    if (subItem < 0 || subItem >= BidListRow::SubItemCount)
        return -1;
    for (int r = std::max(0, from); r < m_rows.size(); ++r)
        if (m_rows.at(r).sub[size_t(subItem)] == value)
            return r;
    return -1;
}
