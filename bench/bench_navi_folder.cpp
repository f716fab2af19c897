// Switching the navi tab to a folder with 200,000 messages stored: the message
// list model fills with the folder's rows (auction titles and seller names
// joined in) and sorts them by the default column, against a bare SELECT of
// the same rows from T_Navi alone, each value read once. Rounds alternate
// which one runs first; the medians and their ratio (switch ÷ bare, goal ≤ 2)
// are printed. Also times the unopened counts per folder the tree re-reads
// after every open and move.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

#include "../tests/storage/DealFixture.h"
#include "BenchTiming.h"
#include "storage/NaviMessageListModel.h"
#include "storage/NaviMessageTable.h"
#include "storage/TableNaviFolderMaster.h"

namespace {

using BenchTiming::median;
using BenchTiming::timed;

const QString kLogin = QStringLiteral("buyer");
const int kAuctions = 10000;
const int kSellers = 2000;

struct Share
{
    const char *login;
    const char *folder;
    int messages;
    bool received;
};
// 200,000 messages in all; the folder switched to holds 90,000 of them.
const Share kShares[] = {
    {"buyer", "000", 90000, true},
    {"buyer", "001", 50000, false},
    {"buyer", "000-000", 20000, true},
    {"other", "000", 40000, true},
};

void populate()
{
    using DealFixture::insertRow;
    QSqlDatabase db = Db::MainConnection();
    db.transaction();
    for (int s = 0; s < kSellers; ++s)
        insertRow(QStringLiteral("T_DisplayMaster"), {{QStringLiteral("Id"), QStringLiteral("seller_%1").arg(s)},
                                                      {QStringLiteral("Name"), QStringLiteral("出品者 %1 様").arg(s)}});
    for (const char *login : {"buyer", "other"})
        for (int i = 0; i < kAuctions; ++i)
            DealFixture::auction(QStringLiteral("b%1").arg(1000000000 + i), QLatin1String(login),
                                 {{QStringLiteral("Title"), QStringLiteral("万年筆 ペン先14K 未使用品 No.%1").arg(i)},
                                  {QStringLiteral("DisplayId"), QStringLiteral("seller_%1").arg(i % kSellers)}});

    // Messages through one prepared statement: a fresh one per row would
    // take minutes.
    QSqlQuery navi = Db::CreateQuery(QStringLiteral(
        "INSERT INTO T_Navi(Aid,WriteId,[Number],Subject,Message,WriteDate,RecFlg,NewFlg,UnsealingFlg,"
        "FolderID,LoginId,DisplayId) VALUES(?,?,?,?,?,?,?,?,?,?,?,?)"));
    int serial = 0;
    for (const Share &share : kShares) {
        for (int m = 0; m < share.messages; ++m, ++serial) {
            const int auction = serial % kAuctions;
            const QString seller = QStringLiteral("seller_%1").arg(auction % kSellers);
            const QVariant values[] = {
                QStringLiteral("b%1").arg(1000000000 + auction),
                share.received ? seller : QLatin1String(share.login),
                1 + serial / kAuctions,
                QStringLiteral("支払いが完了しました"),
                QStringLiteral("お世話になっております。本日お振込みいたしました。\r\n"
                               "ご確認のほどよろしくお願いいたします。No.%1").arg(serial),
                QStringLiteral("2024/%1/%2 10:15").arg(1 + m % 12, 2, 10, QLatin1Char('0')).arg(1 + m % 28, 2, 10, QLatin1Char('0')),
                share.received,
                share.received,
                share.received && m % 3 != 0,
                QLatin1String(share.folder),
                QLatin1String(share.login),
                seller,
            };
            for (const QVariant &v : values)
                navi.addBindValue(v);
            Db::Exec(navi);
        }
    }
    db.commit();
}

// The folder's rows read straight from T_Navi, every value touched once.
int bareSelect()
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "SELECT Aid,DisplayId,[Number],Subject,Message,WriteDate,RecFlg,UnsealingFlg FROM T_Navi "
        "WHERE FolderID=:F AND LoginId=:L"));
    q.bindValue(QStringLiteral(":F"), QStringLiteral("000"));
    q.bindValue(QStringLiteral(":L"), kLogin);
    Db::Exec(q);
    int rows = 0;
    qint64 sink = 0;
    while (q.next()) {
        for (int c = 0; c < 8; ++c)
            sink += q.value(c).toString().size();
        ++rows;
    }
    return sink > 0 ? rows : -rows;
}

int folderSwitch(NaviMessageListModel &model)
{
    model.loadFolder(kLogin, QStringLiteral("000"), 0);
    model.sort(0, Qt::AscendingOrder);  // SortColumnNavi 0, SortTypeNavi 0
    return model.rowCount();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    DealFixture::ScratchDatabase scratch;
    if (!scratch.isOpen()) {
        out << scratch.error() << "\n";
        return 1;
    }
    TableNaviFolderMaster(kLogin).EnsureDefaultFolders();
    populate();
    out << "messages stored: " << DealFixture::value(QStringLiteral("SELECT COUNT(*) FROM T_Navi")).toInt() << "\n";

    NaviMessageListModel model(NaviMessageListModel::FolderLayout);
    int bareRows = 0, modelRows = 0;
    std::vector<qint64> bare, switched;
    const int rounds = 9;
    for (int r = 0; r < rounds; ++r) {
        auto runBare = [&] { bare.push_back(timed([&] { bareRows = bareSelect(); })); };
        auto runSwitch = [&] {
            model.clear();
            switched.push_back(timed([&] { modelRows = folderSwitch(model); }));
        };
        if (r % 2 == 0) {
            runBare();
            runSwitch();
        } else {
            runSwitch();
            runBare();
        }
    }
    out << "rows: bare " << bareRows << ", model " << modelRows << " (unopened " << model.unopenedCount() << ")\n";
    out << "median bare SELECT:     " << median(bare) / 1000000.0 << " ms\n";
    out << "median folder switch:   " << median(switched) / 1000000.0 << " ms\n";
    out << "ratio switch / bare:    " << double(median(switched)) / double(median(bare)) << " (goal <= 2)\n";

    // The counts read the unopened messages alone through the partial index
    // IX_Navi_Unopened; without it they scan every message of the login
    // through the (LoginId, FolderID) index. Timed with and without it, side
    // by side.
    auto countsMedian = [&] {
        std::vector<qint64> counts;
        for (int r = 0; r < rounds; ++r)
            counts.push_back(timed([] { NaviMessageTable(kLogin).UnopenedByFolder(); }));
        return median(counts);
    };
    const qint64 indexedCounts = countsMedian();
    QSqlQuery index(Db::MainConnection());
    index.exec(QStringLiteral("DROP INDEX IX_Navi_Unopened"));
    const qint64 plainCounts = countsMedian();
    out << "median unopened counts per folder: " << plainCounts / 1000000.0 << " ms, with IX_Navi_Unopened "
        << indexedCounts / 1000000.0 << " ms\n";
    return 0;
}
