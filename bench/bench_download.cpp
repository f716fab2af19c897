// What a user waits for in a download.
//
//   bench_download [transport|jobs]      (both when none is named)
//
// transport: the speed of the page transport (`html`) against a bare
// QNetworkAccessManager reading the same bytes from the site double in the
// same run (medians of interleaved rounds; the bare reader drops what it
// reads, so it shows the socket's pace): a 16 MiB page read whole, and an
// endless body refused at 1 MiB (the limit the tests set). Printed in ms and
// MiB/s, and the transport's speed as a share of the bare one (goal: at
// least 0.8).
//
// jobs: against the site double with 50 ms added to every answer, the won
// list of 1,000 auctions (20 pages) read and merged, and the navi of 100
// auctions (5 messages each) read and stored. Each is timed against the bare
// network time of the same requests through the same transport in the same
// run (medians of interleaved rounds); the printed figure is the program's
// own work as a share of that network time (goal: at most 5 %).
#include "BenchSupport.h"
#include "BenchTiming.h"
#include "jobs/BidMerge.h"
#include "jobs/NaviDownload.h"
#include "jobs/NaviStore.h"
#include "jobs/ThreadBidDownload.h"
#include "site/Endpoints.h"
#include "site/Html.h"
#include "storage/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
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

// ---- transport ----

constexpr qint64 MiB = 1024 * 1024;
constexpr qint64 BigPageBytes = 16 * MiB;
constexpr qint64 EndlessLimit = MiB;

QJsonObject speedFixture()
{
    const QString line = QStringLiteral("<tr><td>0123456789abcdefghijklmnopqrstuvwxyz</td><td>ABCDEFGHIJKLMNOPQRSTUVWXYZ</td></tr>\n");
    QString page;
    page.reserve(qsizetype(BigPageBytes));
    while (page.size() + line.size() <= BigPageBytes)
        page += line;
    page += QString(BigPageBytes - page.size(), QLatin1Char('x'));
    return QJsonObject{{QStringLiteral("encoding"), QStringLiteral("utf-8")},
                       {QStringLiteral("pages"), QJsonObject{{QStringLiteral("/big"), page},
                                                             {QStringLiteral("/endless"), line.repeated(200)}}},
                       {QStringLiteral("faults"), QJsonObject{{QStringLiteral("/endless"), QStringLiteral("endlessBody")}}}};
}

// The same address read with nothing but a network manager: each piece taken
// as it arrives (and dropped: the socket's pace, with nothing kept), the
// transfer aborted once `limit` bytes are in (0: none). Returns the bytes read.
qint64 bareRead(QNetworkAccessManager &manager, const QString &url, qint64 limit)
{
    QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(url)));
    qint64 received = 0;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        received += reply->readAll().size();
        if (limit > 0 && received >= limit)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    if (reply->isOpen())
        received += reply->readAll().size();
    delete reply;
    return received;
}

double mibPerSecond(qint64 bytes, qint64 nanoseconds)
{
    return nanoseconds > 0 ? double(bytes) / double(MiB) / (double(nanoseconds) / 1e9) : 0.0;
}

// Times the bare read and the transport's read of the same address in
// interleaved rounds (taking turns at going first; the first round warms up)
// and prints both speeds over `bytes` and their ratio.
bool compareSpeeds(const char *what, qint64 bytes, int rounds, const std::function<bool()> &bare,
                   const std::function<bool()> &own)
{
    std::vector<qint64> bareTimes, ownTimes;
    for (int round = 0; round <= rounds; ++round) {
        qint64 bareTime = 0, ownTime = 0;
        bool ok = true;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == (round % 2 == 0))
                bareTime = BenchTiming::timed([&] { ok = bare() && ok; });
            else
                ownTime = BenchTiming::timed([&] { ok = own() && ok; });
        }
        if (!ok) {
            std::fprintf(stderr, "%s: the bytes read differ from what was served\n", what);
            return false;
        }
        if (round > 0) {
            bareTimes.push_back(bareTime);
            ownTimes.push_back(ownTime);
        }
    }
    const qint64 bareTime = BenchTiming::median(bareTimes), ownTime = BenchTiming::median(ownTimes);
    const double bareSpeed = mibPerSecond(bytes, bareTime), ownSpeed = mibPerSecond(bytes, ownTime);
    std::printf("%s: bare network manager %.1f ms (%.0f MiB/s), the transport %.1f ms (%.0f MiB/s), "
                "speed ratio %.2f (goal >= 0.8)\n",
                what, double(bareTime) / 1e6, bareSpeed, double(ownTime) / 1e6, ownSpeed,
                bareSpeed > 0 ? ownSpeed / bareSpeed : 0.0);
    std::fflush(stdout);
    return true;
}

bool runTransport()
{
    SiteDouble site;
    if (!site.start(speedFixture())) {
        std::fprintf(stderr, "%s\n", qPrintable(site.errorString()));
        return false;
    }
    const QString big = site.baseUrl() + QStringLiteral("/big");
    const QString endless = site.baseUrl() + QStringLiteral("/endless");
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);

    const bool pageRead = compareSpeeds(
        "a 16 MiB page read whole", BigPageBytes, 15, [&] { return bareRead(manager, big, 0) == BigPageBytes; },
        [&] {
            html page;
            page.SetMaxBodySize(2 * BigPageBytes);
            page.Get(big);
            return page.PageText().size() == BigPageBytes;
        });
    const bool endlessRefused = compareSpeeds(
        "an endless body refused at the tests' limit of 1 MiB", EndlessLimit, 61,
        [&] { return bareRead(manager, endless, EndlessLimit) >= EndlessLimit; },
        [&] {
            html page;
            page.SetMaxBodySize(EndlessLimit);
            page.Get(endless);
            return page.PageText().isEmpty();
        });
    return pageRead && endlessRefused;
}

// ---- jobs ----

bool runJobs()
{
    QTemporaryDir dir;
    SiteDouble site;
    if (!BenchSupport::Start(dir, site, fixture()))
        return false;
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
            return false;
        }
    }
    report("won list of 1,000 auctions (20 pages)", BenchTiming::median(bareList), BenchTiming::median(jobList));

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
            return false;
        }
        bareNavi.push_back(bareFetches(naviUrls));
    }
    report("navi of 100 auctions (600 pages)", BenchTiming::median(bareNavi), BenchTiming::median(jobNavi));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (!only.isEmpty() && only != QLatin1String("transport") && only != QLatin1String("jobs")) {
        std::fprintf(stderr, "usage: bench_download [transport|jobs]\n");
        return 2;
    }
    if ((only.isEmpty() || only == QLatin1String("transport")) && !runTransport())
        return 1;
    if ((only.isEmpty() || only == QLatin1String("jobs")) && !runJobs())
        return 1;
    return 0;
}
