#pragma once
// The stored trade-navi messages of one login ID (T_Navi): reading a folder
// or an auction, the unopened counts, opening and un-opening, filing in
// another folder. Every statement is bound to the login ID.
//
// A received message is unopened until the user opens it; a sent message has
// no opened state. Each change is one transaction.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include "storage/UserWrite.h"

// A message within the login: its auction and its number there.
struct NaviMessageKey
{
    QString aid;
    int number = 0;
};

struct NaviMessageRow
{
    QString aid;
    QString title;      // of the auction (T_BidData), folder lists only
    QString displayId;  // the other party (the seller), folder lists only
    QString name;       // the seller's name (T_DisplayMaster), folder lists only
    QString writeId;    // who wrote it, auction lists only
    int number = 0;
    QString subject;
    QString message;
    QString writeDate;
    bool received = false;
    bool opened = false;
    qint64 id = 0;      // the stored row (folder lists read their rows by it)

    bool unopened() const { return received && !opened; }
    NaviMessageKey key() const { return {aid, number}; }
};

// The messages of a folder by stored row, in stored order, each with the
// group its image puts it in: 0 unopened, 1 opened, 2 sent.
struct FolderMessageIds
{
    QVector<qint64> ids;
    QVector<quint8> groups;
    bool complete = true;   // false: the folder holds more than the limit asked for (no rows)
};
class QSqlDatabase;
// The same on another connection (a list thread's).
FolderMessageIds ReadFolderIds(const QSqlDatabase &db, const QString &loginId, const QString &folderId,
                               int limit = -1);

struct AuctionNaviCount
{
    int total = 0;
    int unopened = 0;
};

struct OpenedChange
{
    StoreResult result;
    QVector<int> changed;             // positions in the given keys whose state changed
    QHash<QString, int> perAuction;   // auction ID -> messages changed
};

struct MoveChange
{
    StoreResult result;
    int unopenedMoved = 0;  // unopened messages among those moved
};

class NaviMessageTable
{
public:
    explicit NaviMessageTable(const QString &loginId);
    virtual ~NaviMessageTable() = default;

    const QString &loginId() const { return m_loginId; }

    // The messages of one folder by stored row, read from the folder index
    // alone (no message is read); none when there are more than `limit`.
    FolderMessageIds FolderIds(const QString &folderId, int limit = -1) const;
    // The rows of stored messages as a folder list shows them, in the order of
    // `ids`. A message no longer stored comes back with id 0 and no texts.
    QVector<NaviMessageRow> LoadMessages(const QVector<qint64> &ids) const;
    // Per stored row of one folder, in stored order: the text a folder list
    // shows in `column` (1 auction ID, 2 title, 3 other party, 4 name,
    // 6 subject, 7 message, 8 posting time), or the message number (column 5)
    // in `numbers`.
    QVector<qint64> FolderColumn(const QString &folderId, int column, QVector<QString> *texts,
                                 QVector<qint64> *numbers) const;
    // The stored rows of one message of a folder (more than one only where a
    // message is stored twice).
    QVector<qint64> FolderIdsOf(const QString &folderId, const QString &auctionId, int number) const;
    // The messages of one auction, in stored order.
    QVector<NaviMessageRow> LoadAuction(const QString &auctionId) const;

    // Folder ID -> unopened messages in it (folders without any are left out).
    QHash<QString, int> UnopenedByFolder() const;
    // Unopened messages of the login.
    int UnopenedTotal() const;
    // Auction ID -> its message count and unopened count, for the given auctions.
    QHash<QString, AuctionNaviCount> AuctionCounts(const QStringList &auctionIds) const;
    // The navi-count column of a won-auction list: "5(2)" with unopened
    // messages, "5" without, "" when there is no message.
    static QString NaviCountText(const AuctionNaviCount &count);

    // Opens (or un-opens) received messages. Sent messages and those already
    // in that state are left as they are; a key that is not a message of this
    // login refuses the whole change.
    OpenedChange SetOpened(const QVector<NaviMessageKey> &keys, bool opened);
    // Files messages of folder `fromFolderId` in `toFolderId`. Both must be
    // folders of this login of one kind (received or sent) and differ; every
    // key must be a message of this login in the source folder.
    MoveChange MoveToFolder(const QVector<NaviMessageKey> &keys, const QString &fromFolderId,
                            const QString &toFolderId);
    // Deletes every message of one auction (result.rows counts them).
    StoreResult DeleteAuctionMessages(const QString &auctionId);

private:
    QString m_loginId;
};
