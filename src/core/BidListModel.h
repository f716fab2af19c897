#pragma once

// Rows of a won-auction list: a caption (the row number on the site's list), an
// icon index and 17 sub-items. Model column 0 is the caption, column c + 1 is
// sub-item c.

#include <QAbstractItemModel>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <functional>

#include "core/BidColumns.h"

struct BidListRow
{
    static constexpr int SubItemCount = BidColumn::SubCount;
    QString caption;
    int icon = -1;
    std::array<QString, SubItemCount> sub;
    QString iconPath;   // the stored icon path, kept for icon re-mapping
};
// Texts only: a list of rows grows by moving its memory.
Q_DECLARE_TYPEINFO(BidListRow, Q_RELOCATABLE_TYPE);

class BidListModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    static constexpr int ColumnCount = BidListRow::SubItemCount + 1;
    // Sub-items compared as numbers (besides the caption column).
    static constexpr int PriceSubItem = BidColumn::Price;
    static constexpr int NaviCountSubItem = BidColumn::NaviCount;

    explicit BidListModel(QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDragActions() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

    // Appends rows in one insert bracket.
    void appendRows(const QVector<BidListRow> &rows);
    void appendRows(QVector<BidListRow>::const_iterator first, QVector<BidListRow>::const_iterator last);
    void clear();
    // Replaces every row at once (one reset: the view lays out once).
    void setRows(QVector<BidListRow> rows);
    // The same, handing back the rows replaced (to be let go elsewhere).
    QVector<BidListRow> replaceRows(QVector<BidListRow> rows);
    void removeRowAt(int row);

    const BidListRow &row(int r) const { return m_rows.at(r); }
    // Text of model column `column` (0 caption, c + 1 sub-item c).
    QString text(int row, int column) const;
    void setSubItem(int row, int subItem, const QString &value);
    void setCaption(int row, const QString &caption);
    void setIcon(int row, int icon);
    // Changes every row `change` returns true for (it edits the row in
    // place); the list repaints once for all of them. Returns the rows changed.
    int updateRows(const std::function<bool(BidListRow &)> &change);
    // Every row whose auction ID (sub-item 0) is in `auctionIds` gets `value`
    // in each of `subItems`, with one repaint. Returns the rows changed.
    int setSubItems(const QSet<QString> &auctionIds, const QList<int> &subItems, const QString &value);
    // Removes the rows (any order, duplicates ignored) and returns them in
    // ascending row order; neighbouring rows go in one bracket.
    QVector<BidListRow> takeRows(QList<int> rows);

    // Sorts by model column `column`; byIcon compares the icon indexes instead
    // of the captions on column 0. Persistent indexes follow their rows.
    void sortRows(int column, bool descending, bool byIcon = false);
    // The same order on rows not in a model (a list read on another thread).
    static void SortRows(QVector<BidListRow> &rows, int column, bool descending, bool byIcon = false);
    // -1, 0 or 1: rows a and b compared on model column `column` (ascending).
    int compareRows(int a, int b, int column, bool byIcon = false) const;
    static int compareRows(const BidListRow &a, const BidListRow &b, int column, bool byIcon);

    // The value of a numeric key: -1 when empty, otherwise its digits with
    // half- and full-width commas removed, a leading minus kept.
    static qint64 numericKey(const QString &text);
    // A navi-count text reduced to its message count ("5(2)" gives 5).
    static qint64 naviCountKey(const QString &text);
    // Text order of the list: Shift_JIS bytes, ASCII letters without case.
    static int compareText(const QString &a, const QString &b);
    // The header captions of the 18 columns.
    static QStringList headerCaptions();

    // The first row whose sub-item equals value, from `from` on; -1 when none.
    int findRow(int subItem, const QString &value, int from = 0) const;

    static const char *MimeType;

protected:
    // Puts the row at order[i] at position i, in place.
    static void permuteInPlace(QVector<BidListRow> &rows, const QVector<int> &order);
    static QVector<int> sortOrder(const QVector<BidListRow> &rows, int column, bool descending, bool byIcon);
    QVector<BidListRow> m_rows;
};
