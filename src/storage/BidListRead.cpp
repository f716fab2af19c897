#include "storage/BidListRead.h"

#include "core/BidColumns.h"
#include "core/BidListModel.h"
#include "core/Constants.h"
#include "storage/Database.h"
#include "storage/IniFile.h"
#include "storage/MainWindowSettings.h"

#include <QSqlQuery>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

const QString kMain = QString::fromLatin1(Tessaly::SectionMain);

const char *const kFlagKeys[5] = {"SearchFirstMail", "SearchPaymentMail", "SearchSendingMail", "SearchEvaluationFlg",
                                  "SearchEndFlg"};

// The threads lists are read on: one serves the list shown (a newer read
// replaces an older one), the other a read ahead that may not be taken over.
QThreadPool *listPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(2);
        return p;
    }();
    return pool;
}

void noteMissingEndTimes(BidListRead &read)
{
    read.missingEndTimes.clear();
    for (const BidListRow &r : read.rows)
        if (r.sub[BidColumn::EndTime].isEmpty())
            read.missingEndTimes.enqueue(r.sub[BidColumn::Aid]);
}

} // namespace

bool BidListReadInput::sameRows(const BidListReadInput &o) const
{
    return !query.sql.isEmpty() && query.sql == o.query.sql && query.bindings == o.query.bindings
        && query.tabId == o.query.tabId && priceWithSeparators == o.priceWithSeparators;
}

BidListRead ReadBidList(const std::function<QVector<BidListRow>()> &load, const BidListReadInput &in)
{
    BidListRead read;
    try {
        read.rows = load();
    } catch (const std::exception &e) {
        read.error = QString::fromUtf8(e.what());
        return read;
    }
    for (BidListRow &r : read.rows)
        r.icon = in.icons.value(r.iconPath, -1);
    BidListModel::SortRows(read.rows, in.sortColumn, in.sortDescending);
    noteMissingEndTimes(read);
    return read;
}

QFuture<BidListRead> StartBidListRead(const BidListReadInput &in)
{
    return QtConcurrent::run(listPool(), [in] {
        BidListRead read;
        try {
            Db::WithReadConnection([&](const QSqlDatabase &db) {
                read = ReadBidList([&] { return LoadBidRows(db, in.query, in.priceWithSeparators); }, in);
            });
        } catch (const std::exception &e) {
            read.error = QString::fromUtf8(e.what());
        }
        return read;
    });
}

void ArrangeBidList(BidListRead &read, const BidListReadInput &made, const BidListReadInput &in)
{
    if (made.icons != in.icons)
        for (BidListRow &r : read.rows)
            r.icon = in.icons.value(r.iconPath, -1);
    if (made.sortColumn != in.sortColumn || made.sortDescending != in.sortDescending) {
        BidListModel::SortRows(read.rows, in.sortColumn, in.sortDescending);
        noteMissingEndTimes(read);
    }
}

BidListReadInput StartupListInput(const IniFile &ini)
{
    BidListReadInput in;
    const QString login = ini.ReadString(kMain, QStringLiteral("LoginId"), QString());
    if (login.isEmpty())
        return in;
    const StoredBidListView view = StoredBidListView::Read(ini);
    const int *f = view.flagFilters;
    in.query = BuildListQuery(login, QStringLiteral("0"), view.seller, view.auctionId, view.title, f[0], f[1], f[2],
                              f[3], f[4]);
    in.sortColumn = view.sortColumn;
    in.sortDescending = view.sortDescending;
    MainWindowSettings settings;
    settings.ReadSettingKeys(ini, false);
    in.priceWithSeparators = settings.BidDPriceComma;
    return in;
}

QFuture<BidListRead> StartEarlyBidListRead(const QString &path, const BidListReadInput &in)
{
    return QtConcurrent::run(listPool(), [path, in] {
        BidListRead read;
        if (in.query.sql.isEmpty()) {
            read.error = QStringLiteral("no list to read");
            return read;
        }
        try {
            Db::WithReadConnection([&](const QSqlDatabase &db) {
                // The layout check and the rows come from one snapshot.
                QSqlDatabase reader = db;
                reader.transaction();
                QSqlQuery version(reader);
                if (!version.exec(QStringLiteral("PRAGMA user_version")) || !version.next()
                    || version.value(0).toInt() != Db::CurrentLayoutVersion()) {
                    read.error = QStringLiteral("the file's layout is not the current one");
                } else {
                    version.finish();
                    read = ReadBidList([&] { return LoadBidRows(db, in.query, in.priceWithSeparators); }, in);
                }
                version = QSqlQuery();
                reader.rollback();
            }, path);
        } catch (const std::exception &e) {
            read.error = QString::fromUtf8(e.what());
        }
        return read;
    });
}

StoredBidListView StoredBidListView::Read(const IniFile &ini)
{
    StoredBidListView v;
    v.auctionId = ini.ReadString(kMain, QStringLiteral("SearchBidAuctionId"), QString());
    v.title = ini.ReadString(kMain, QStringLiteral("SearchBidTitle"), QString());
    v.seller = ini.ReadString(kMain, QStringLiteral("SearchBidName"), QString());
    for (int g = 0; g < 5; ++g) {
        const int filter = ini.ReadInteger(kMain, QString::fromLatin1(kFlagKeys[g]), 2);
        v.flagFilters[g] = filter >= 0 && filter <= 2 ? filter : 2;
    }
    v.sortColumn = std::clamp(ini.ReadInteger(kMain, QStringLiteral("SortColumnBid"), 0), 0,
                              BidListModel::ColumnCount - 1);
    v.sortDescending = ini.ReadInteger(kMain, QStringLiteral("SortTypeBid"), 0) != 0;
    return v;
}

void StoredBidListView::Write(IniFile &ini) const
{
    ini.WriteInteger(kMain, QStringLiteral("SortColumnBid"), sortColumn);
    ini.WriteInteger(kMain, QStringLiteral("SortTypeBid"), sortDescending ? 1 : 0);
    ini.WriteString(kMain, QStringLiteral("SearchBidAuctionId"), auctionId);
    ini.WriteString(kMain, QStringLiteral("SearchBidTitle"), title);
    ini.WriteString(kMain, QStringLiteral("SearchBidName"), seller);
    for (int g = 0; g < 5; ++g)
        ini.WriteInteger(kMain, QString::fromLatin1(kFlagKeys[g]), flagFilters[g]);
}
