#pragma once
// The navi messages a list shows, as a table model: either the messages of
// one folder (the navi tab) or those of one auction (a list tab's navi
// panel). Texts only; the view decides fonts, colours and images from the
// roles below.
//
// Folder layout, columns: icon, 商品ID, 商品名, 投稿者 (送信先 in a sent
// folder), 氏名, No, 件名, メッセージ, 投稿日時; icons 0 unopened, 1 opened,
// 2 sent. Auction layout: icon, 投稿者, No, 件名, メッセージ, 投稿日; icons 0
// unopened, 1 opened, 3 sent.
#include <QAbstractTableModel>
#include <QVector>

#include <deque>
#include <unordered_map>

#include "storage/NaviMessageTable.h"

class NaviMessageListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Layout { FolderLayout, AuctionLayout };
    enum Role {
        IconIndexRole = Qt::UserRole + 1,  // int, the image of the row
        UnopenedRole,                      // bool, a received message not opened yet
        ReceivedRole,                      // bool
        AuctionIdRole,                     // QString
        NumberRole                         // int, the message number
    };

    explicit NaviMessageListModel(Layout layout, QObject *parent = nullptr);

    Layout layout() const { return m_layout; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Column 0 orders by image, the "No" column by number (stable), every
    // other column by text without case (Shift_JIS order, as the won list).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Fills with the messages of one folder of `loginId`; stateIndex 1 (a sent
    // folder) names column 3 "送信先". The list holds only the folder's stored
    // row numbers in display order, with each row's image; the rows' texts
    // are read when they are shown (a block around the row asked for), and
    // a sort reads only the column it sorts by.
    void loadFolder(const QString &loginId, const QString &folderId, int stateIndex);
    // The same, but a folder of many messages is read on a list thread: the
    // list stays empty until they are in. folderRead follows in either case
    // (at once for a small folder), unless another fill came first. The sort
    // to come may be named: on column 0 the rows come in its order already.
    void loadFolderSoon(const QString &loginId, const QString &folderId, int stateIndex, int sortColumn = -1,
                        bool descending = false);
    // A folder is being read on a list thread.
    bool isReading() const { return m_reading; }
    // Fills with the messages of one auction of `loginId`.
    void loadAuction(const QString &loginId, const QString &auctionId);
    void clear();
    // Shows rows read elsewhere (the navi search), read-only: reset to
    // `rows`, or added after those listed.
    void showRows(const QString &loginId, QVector<NaviMessageRow> rows);
    void appendRows(const QVector<NaviMessageRow> &rows);

    const QString &loginId() const { return m_loginId; }
    const QString &folderId() const { return m_folderId; }    // folder layout
    const QString &auctionId() const { return m_auctionId; }  // auction layout
    int stateIndex() const { return m_stateIndex; }

    // The row's message: valid until other rows are read.
    const NaviMessageRow &message(int row) const { return rowAt(row); }
    int iconIndex(int row) const;
    // The row of a message, -1 when it is not listed.
    int findMessage(const QString &auctionId, int number) const;
    // Unopened messages listed, and the status text "件数：n（未開封：u）".
    int unopenedCount() const { return m_unopened; }
    QString statusText() const;

    // Opens (or un-opens) the messages of `rows` in the database and in the
    // list, in one transaction and one repaint. Rows of sent messages and rows
    // already in that state are left alone.
    OpenedChange setOpened(const QList<int> &rows, bool opened);
    // Shows a change stored elsewhere (the same message opened in another
    // list) without writing.
    void showOpened(const QString &auctionId, int number, bool opened);
    // Shows a seller's name saved elsewhere in the name column of every row of
    // that seller (IDs compared without case), without writing.
    void showSellerName(const QString &sellerId, const QString &name);
    // Files the messages of `rows` in another folder of the same kind and
    // takes them out of the list (folder layout only).
    MoveChange moveToFolder(const QList<int> &rows, const QString &targetFolderId);

signals:
    // The rows of loadFolderSoon are in.
    void folderRead();

private:
    void beginFolder(const QString &loginId, const QString &folderId, int stateIndex);
    void showFolder(FolderMessageIds folder);
    const NaviMessageRow &rowAt(int row) const;
    void readBlockAround(int row) const;
    void setGroup(int row, quint8 group);
    void sortByStoredRow(int column, bool descending);
    void reorder(const QVector<int> &byPosition);
    void reset(QVector<NaviMessageRow> rows);
    QString cellText(const NaviMessageRow &r, int column) const;
    bool numericColumn(int column) const;
    void emitRowsChanged(int first, int last);

    Layout m_layout;
    QString m_loginId;
    QString m_folderId;
    QString m_auctionId;
    int m_stateIndex = 0;
    int m_unopened = 0;
    QVector<NaviMessageRow> m_rows;       // every row, when not a folder read by row number

    // A folder: its stored rows in display order with their image groups
    // (0 unopened, 1 opened, 2 sent), and the rows read lately.
    bool m_byStoredRow = false;
    bool m_reading = false;
    quint64 m_fill = 0;                       // counts fills: a read overtaken is dropped
    QVector<qint64> m_ids;
    QVector<quint8> m_groups;
    mutable std::unordered_map<qint64, NaviMessageRow> m_read;
    mutable std::deque<qint64> m_readOrder;   // oldest first
};
