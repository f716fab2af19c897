/*
 * Shows one auction's messages as a six-column table: column 0 holds only the icon, and columns 1
 * to 5 show the row's five texts. setRows() replaces all rows with a model reset. sortRows()
 * reorders them in place and moves persistent indexes along, so selections follow their rows. A
 * row's icon number also decides its font (bold for 0) and its background (for 3).
 */
#pragma once
#include "core/BidListModel.h"
#include "core/StoredColor.h"
#include "storage/BidListQuery.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

// Draws a 16×16 outline: a rectangle with two lines from its top corners meeting near its middle.
// The body is filled when `filled` is set; the rest of the pixmap stays transparent.
inline QIcon NaviDotIcon(const QColor &fill, const QColor &border, bool filled)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(border);
    p.setBrush(filled ? QBrush(fill) : QBrush(Qt::NoBrush));
    p.drawRect(2, 4, 11, 8);
    p.drawLine(2, 4, 7, 9);
    p.drawLine(13, 4, 8, 9);
    return QIcon(pm);
}

// The navi icons when the window gives none: 0 unopened, 1 opened, 2 unused,
// 3 sent by the user.
inline QList<QIcon> DefaultNaviIcons()
{
    return {NaviDotIcon(QColor(255, 220, 120), QColor(160, 100, 0), true),
            NaviDotIcon(QColor(), QColor(120, 120, 120), false),
            QIcon(),
            NaviDotIcon(QColor(170, 210, 255), QColor(40, 90, 160), true)};
}

// The messages of the auction shown in the navi panel.
class BidNaviListModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    QVector<AuctionNaviRow> rows;
    QList<QIcon> icons = DefaultNaviIcons();
    QFont font;
    bool hasFont = false;
    QColor textColor;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(rows.size());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : 6;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const AuctionNaviRow &r = rows.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            // Column c shows sub[c − 1]; column 0 has no text.
            return index.column() == 0 ? QString() : r.sub[size_t(index.column() - 1)];
        case Qt::DecorationRole:
            if (index.column() == 0 && r.icon >= 0 && r.icon < icons.size())
                return icons.at(r.icon);
            return {};
        case Qt::FontRole:
            // Icon-0 rows are bold, in the list font when one is set and otherwise in a default
            // font.
            if (r.icon == 0) {
                QFont f = hasFont ? font : QFont();
                f.setBold(true);
                return f;
            }
            return hasFont ? QVariant(font) : QVariant();
        case Qt::BackgroundRole:
            return r.icon == 3 ? QVariant(QBrush(ColorFromStored(14544639))) : QVariant();
        case Qt::ForegroundRole:
            return textColor.isValid() ? QVariant(QBrush(textColor)) : QVariant();
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        static const QStringList captions = {QString(), QStringLiteral("投稿者"), QStringLiteral("No"),
                                             QStringLiteral("件名"), QStringLiteral("メッセージ"),
                                             QStringLiteral("投稿日")};
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 6)
            return captions.at(section);
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                               : Qt::NoItemFlags;
    }
    void setRows(QVector<AuctionNaviRow> r)
    {
        beginResetModel();
        rows = std::move(r);
        endResetModel();
    }
    // Sort key for the No column. Empty text gives -1, so it sorts before every number, and text
    // that is not a number gives 0: "", "x" and " 12 " give -1, 0 and 12.
    static qint64 numberKey(const QString &t)
    {
        if (t.isEmpty())
            return -1;
        bool ok = false;
        const qint64 v = t.trimmed().toLongLong(&ok);
        return ok ? v : 0;
    }
    // Column 0 compares the icons, column 2 ("No") the numbers, the others text.
    static int compare(const AuctionNaviRow &a, const AuctionNaviRow &b, int column)
    {
        // Only the sign of the difference is returned, so compare() yields -1, 0 or 1.
        auto sign = [](qint64 v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
        if (column == 0)
            return sign(qint64(a.icon) - b.icon);
        const QString &ta = a.sub[size_t(column - 1)];
        const QString &tb = b.sub[size_t(column - 1)];
        if (column == 2)
            return sign(numberKey(ta) - numberKey(tb));
        return BidListModel::compareText(ta, tb);
    }
    void sortRows(int column, bool descending)
    {
        if (column < 0 || column >= 6)
            return;
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        // Row positions are sorted rather than the rows, so each row's old position is still known
        // afterwards.
        QVector<int> order(rows.size());
        for (int i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
            const int c = compare(rows[x], rows[y], column);
            // Descending flips the comparison, and stable_sort keeps equal rows in their current
            // order in both directions.
            return descending ? c > 0 : c < 0;
        });
        QVector<AuctionNaviRow> sorted;
        QVector<int> newPos(rows.size());
        for (int i = 0; i < order.size(); ++i) {
            sorted.append(rows[order[i]]);
            // newPos maps an old row to its new one. For rows [B, A] sorted by text, order is [1,
            // 0] and newPos is [1, 0].
            newPos[order[i]] = i;
        }
        rows = std::move(sorted);
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        // Each persistent index keeps its column and moves to its row's new position, between the
        // two layout signals.
        for (const QModelIndex &i : from)
            to.append(index(newPos[i.row()], i.column()));
        changePersistentIndexList(from, to);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
};
