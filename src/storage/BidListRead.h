#pragma once

// A won-auction list read for the list model: the rows with their icons
// mapped, in the list's sort order, and the auctions whose end time is
// missing in that order. Lists are read on threads of their own so that the
// window answers meanwhile.

#include "storage/BidListQuery.h"

#include <QFuture>
#include <QHash>
#include <QQueue>
#include <QString>
#include <QVector>

#include <atomic>
#include <memory>

class IniFile;

// What a read depends on: equal inputs over unchanged stored data give the
// same rows.
struct BidListReadInput
{
    BidListQuery query;
    QHash<QString, int> icons;   // stored icon path -> image index
    int sortColumn = 0;
    bool sortDescending = false;
    bool priceWithSeparators = false;

    // The same rows, whatever their icons and order.
    bool sameRows(const BidListReadInput &o) const;
};

struct BidListRead
{
    QVector<BidListRow> rows;
    QQueue<QString> missingEndTimes;
    QString error;   // the read failed: no rows
};

// Lets rows go on a list thread: a hundred thousand rows take a while to free.
void ReleaseBidRows(QVector<BidListRow> rows);

// Reads through `load` on the calling thread.
BidListRead ReadBidList(const std::function<QVector<BidListRow>()> &load, const BidListReadInput &in);
// Reads on a list thread with a connection of its own to the open database.
QFuture<BidListRead> StartBidListRead(const BidListReadInput &in);
// Gives a read made for other icons or another order those of `in`.
void ArrangeBidList(BidListRead &read, const BidListReadInput &made, const BidListReadInput &in);

// The list the start most likely shows: the main tab of the account last used
// ("Main" LoginId), with the stored search texts, flag filters and order (the
// keys the list frame restores) and the price setting. No query (empty SQL)
// when no account was used. Its icons are unknown until the window maps them.
BidListReadInput StartupListInput(const IniFile &ini);
// Reads it from the data file at `path` before the main database is open (the
// application object need not exist yet), and only when the file's layout is
// the current one (an older file is upgraded first): otherwise the read ends
// at once with an error.
// Setting *stop ends the read early, with an error.
QFuture<BidListRead> StartEarlyBidListRead(const QString &path, const BidListReadInput &in,
                                           std::shared_ptr<std::atomic_bool> stop = nullptr);
// The program begins that read first thing; the window takes it over once.
// Take is false when none was begun (the window then begins its own). End,
// when the program ends, stops the read if it still runs and waits for it.
void BeginStartupListRead(const QString &databasePath);
bool TakeStartupListRead(BidListReadInput *input, QFuture<BidListRead> *read);
void EndStartupListRead();

// The search and order the list frame stores in the "Main" section.
struct StoredBidListView
{
    QString auctionId, title, seller;
    int flagFilters[5] = {2, 2, 2, 2, 2};   // 0 済, 1 未, 2 両方
    int sortColumn = 0;
    bool sortDescending = false;

    static StoredBidListView Read(const IniFile &ini);
    void Write(IniFile &ini) const;
};
