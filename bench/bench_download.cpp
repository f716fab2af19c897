// What a user waits for in a download, against the site double with 50 ms
// added to every answer: the won list of 1,000 auctions (20 pages) read and
// merged, and the navi of 100 auctions (5 messages each) read and stored. Each
// is timed against the bare network time of the same requests through the
// same transport in the same run (medians of interleaved rounds); the printed
// figure is the program's own work as a share of that network time (goal:
// at most 5 %).
#include "BenchSupport.h"
#include "jobs/BidMerge.h"
#include "jobs/NaviDownload.h"
#include "jobs/NaviStore.h"
#include "jobs/ThreadBidDownload.h"
#include "site/Endpoints.h"
#include "site/Html.h"
#include "storage/Database.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString Login = QStringLiteral("bench_buyer");
constexpr int WonAuctions = 1000;
constexpr int NaviAuctions = 100;
constexpr int MessagesEach = 5;
constexpr int Rounds = 5;
constexpr int NaviRounds = 3;   // 30 s of network each

QJsonObject fixture()
{
    QJsonArray won;
    for (int k = 0; k < WonAuctions; ++k) {
        QJsonObject a{{QStringLiteral("aid"), QStringLiteral("w%1").arg(900000 - k)},
                      {QStringLiteral("title"), QStringLiteral("ヴィンテージ 腕時計 自動巻き No.%1").arg(k)},
                      {QStringLiteral("price"), QStringLiteral("%1,%2").arg(1 + k % 90).arg(k % 1000, 3, 10, QLatin1Char('0'))},
                      {QStringLiteral("endTime"), QStringLiteral("%1月%2日 %3時%4分").arg(1 + k % 12).arg(1 + k % 28).arg(k % 24).arg(k % 60)},
                      {QStringLiteral("seller"), QStringLiteral("seller_%1").arg(k % 40)}};
        if (k < NaviAuctions) {
            QJsonArray navi;
            for (int m = 1; m <= MessagesEach; ++m)
                navi.append(QJsonObject{{QStringLiteral("body"), QStringLiteral("お世話になります。\n入金いたしました。 %1").arg(m)},
                                        {QStringLiteral("sent"), m % 2 == 1}});
            a.insert(QStringLiteral("navi"), navi);
        }
        won.append(a);
    }
    QJsonObject account{{QStringLiteral("id"), Login}, {QStringLiteral("password"), QStringLiteral("pw")},
                        {QStringLiteral("won"), won}};
    return QJsonObject{{QStringLiteral("accounts"), QJsonArray{account}},
                       {QStringLiteral("session"), Login},
                       {QStringLiteral("latencyMs"), 50}};
}

qint64 median(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

qint64 bareFetches(const QStringList &urls)
{
    QElapsedTimer t;
    t.start();
    for (const QString &url : urls) {
        html page;
        page.Get(url);
    }
    return t.elapsed();
}

void clearTables()
{
    for (const char *sql : {"DELETE FROM T_BidData", "DELETE FROM T_Navi"}) {
        QSqlQuery q = Db::CreateQuery(QString::fromLatin1(sql));
        Db::Exec(q);
    }
}

void report(const char *what, qint64 network, qint64 program)
{
    const double share = network > 0 ? double(program - network) / double(network) : 0.0;
    std::printf("%s: network %lld ms, with the program's work %lld ms, the program's share %.1f %% (goal <= 5 %%)\n",
                what, static_cast<long long>(network), static_cast<long long>(program), share * 100.0);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    SiteDouble site;
    if (!BenchSupport::Start(dir, site, fixture()))
        return 1;
    const QString base = site.baseUrl();

    // ---- won list ----
    QStringList listPages;
    for (int p = 1; p <= WonAuctions / 50; ++p)
        listPages << Endpoints::WonListUrl(base, p);
    std::vector<qint64> bareList, jobList;
    for (int round = 0; round < Rounds; ++round) {
        bareList.push_back(bareFetches(listPages));
        clearTables();
        QElapsedTimer t;
        t.start();
        ThreadBidDownload worker;
        worker.ClosedUserHost = base;
        worker.RunJob();
        const BidMergeResult merged = BidMerge::MergeFull(Login, BidMerge::RowsOf(worker), {});
        jobList.push_back(t.elapsed());
        if (worker.Status != DownloadStatus::Completed || !merged.Ok || merged.Inserted.size() != WonAuctions) {
            std::fprintf(stderr, "won list: status %d, %lld rows\n", worker.Status,
                         static_cast<long long>(merged.Inserted.size()));
            return 1;
        }
    }
    report("won list of 1,000 auctions (20 pages)", median(bareList), median(jobList));

    // ---- navi ----
    QList<NaviTarget> targets;
    for (int k = 0; k < NaviAuctions; ++k)
        targets.append(NaviTarget{QStringLiteral("w%1").arg(900000 - k), 0, QStringLiteral("seller_%1").arg(k % 40)});
    QStringList naviUrls;
    auto fetch = [&naviUrls](const QString &url) {
        naviUrls << url;
        html page;
        page.Get(url);
        page.ToShiftJis();
        return page.PageText();
    };
    std::vector<qint64> bareNavi, jobNavi;
    for (int round = 0; round < NaviRounds; ++round) {
        clearTables();
        naviUrls.clear();
        QElapsedTimer t;
        t.start();
        const NaviDownload download(base, fetch);
        QList<NaviAuctionResult> results;
        for (const NaviTarget &target : targets)
            results.append(download.Download(target));
        const NaviBatchStoreResult stored = NaviStore::Store(Login, results);
        jobNavi.push_back(t.elapsed());
        int messages = 0;
        for (const NaviAuctionResult &r : results)
            messages += int(r.Messages.size());
        if (messages != NaviAuctions * MessagesEach || !stored.Ok) {
            std::fprintf(stderr, "navi: %d messages read, %s\n", messages, qPrintable(stored.ErrorText));
            return 1;
        }
        bareNavi.push_back(bareFetches(naviUrls));
    }
    report("navi of 100 auctions (600 pages)", median(bareNavi), median(jobNavi));
    return 0;
}
