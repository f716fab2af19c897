// The navi download of a buyer with many deals: 200 auctions with 5 new
// messages each (1,200 pages) from the site double with 50 ms added to every
// answer, read by the download worker and stored as the window stores them.
// Printed: the time with 4 auctions in flight (the default) as a share of
// the sequential lower bound, the pages fetched times the latency, counted
// in the same run (goal: at most 0.35), the time of a strictly sequential
// run (1 in flight) beside it, and whether both runs stored identical rows
// in the same order.
#include "BenchSupport.h"
#include "jobs/NaviStore.h"
#include "jobs/ThreadNaviDownload.h"
#include "storage/Database.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const QString Login = QStringLiteral("bench_buyer");
constexpr int Auctions = 200;
constexpr int MessagesEach = 5;
constexpr int LatencyMs = 50;

QString aidOf(int k)
{
    return QStringLiteral("n%1").arg(700000 + k);
}

QJsonObject fixture()
{
    QJsonArray won;
    for (int k = 0; k < Auctions; ++k) {
        QJsonArray navi;
        for (int m = 1; m <= MessagesEach; ++m)
            navi.append(QJsonObject{{QStringLiteral("body"), QStringLiteral("お世話になります。\n入金いたしました。 %1-%2").arg(k).arg(m)},
                                    {QStringLiteral("sent"), m % 2 == 0}});
        won.append(QJsonObject{{QStringLiteral("aid"), aidOf(k)},
                               {QStringLiteral("title"), QStringLiteral("万年筆 ペン先14K No.%1").arg(k)},
                               {QStringLiteral("price"), QStringLiteral("3,000")},
                               {QStringLiteral("endTime"), QStringLiteral("1月%1日 10時0分").arg(1 + k % 28)},
                               {QStringLiteral("seller"), QStringLiteral("seller_%1").arg(k % 40)},
                               {QStringLiteral("navi"), navi}});
    }
    const QJsonObject account{{QStringLiteral("id"), Login}, {QStringLiteral("won"), won}};
    return QJsonObject{{QStringLiteral("accounts"), QJsonArray{account}},
                       {QStringLiteral("session"), Login},
                       {QStringLiteral("latencyMs"), LatencyMs}};
}

class CountingDownload : public ThreadNaviDownload
{
public:
    QAtomicInt pages;

protected:
    FetchedPage FetchPage(const QString &url) override
    {
        pages.fetchAndAddRelaxed(1);
        return ThreadNaviDownload::FetchPage(url);
    }
};

struct Run
{
    qint64 ms = 0;
    int pages = 0;
    QStringList rows;   // every stored row, in storage order
    bool ok = false;
};

Run download(const QString &base, int inFlight)
{
    QSqlQuery clear = Db::CreateQuery(QStringLiteral("DELETE FROM T_Navi"));
    Db::Exec(clear);
    Run run;
    QElapsedTimer t;
    t.start();
    CountingDownload worker;
    for (int k = 0; k < Auctions; ++k)
        worker.Targets.append({aidOf(k), NaviStore::NewestStoredNumber(Login, aidOf(k)), QStringLiteral("seller_%1").arg(k % 40)});
    worker.ItemHost = base;
    worker.InFlight = inFlight;
    worker.RunJob();
    const NaviBatchStoreResult stored = NaviStore::Store(Login, worker.TakeFinished());
    run.ms = t.elapsed();
    run.pages = worker.pages.loadRelaxed();

    QSqlQuery q = Db::CreateQuery(QStringLiteral("SELECT * FROM T_Navi ORDER BY rowid"));
    Db::Exec(q);
    while (q.next()) {
        QStringList fields;
        for (int c = 0; c < q.record().count(); ++c)
            fields << q.value(c).toString();
        run.rows << fields.join(QLatin1Char('|'));
    }
    run.ok = stored.Ok && worker.Status == DownloadStatus::Completed && run.rows.size() == Auctions * MessagesEach;
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    SiteDouble site;
    if (!BenchSupport::Start(dir, site, fixture()))
        return 1;

    const Run inFlight = download(site.baseUrl(), 4);
    const Run sequential = download(site.baseUrl(), 1);
    if (!inFlight.ok || !sequential.ok) {
        std::fprintf(stderr, "a run failed: %d and %d rows\n", int(inFlight.rows.size()), int(sequential.rows.size()));
        return 1;
    }
    const qint64 lowerBound = qint64(inFlight.pages) * LatencyMs;
    std::printf("navi of %d auctions x %d new messages, %d ms per answer, %d pages\n", Auctions, MessagesEach,
                LatencyMs, inFlight.pages);
    std::printf("sequential lower bound (pages x latency): %lld ms\n", static_cast<long long>(lowerBound));
    std::printf("4 in flight: %lld ms, ratio to the lower bound %.3f (goal <= 0.35)\n",
                static_cast<long long>(inFlight.ms), double(inFlight.ms) / double(lowerBound));
    std::printf("1 in flight: %lld ms, ratio to the lower bound %.3f\n", static_cast<long long>(sequential.ms),
                double(sequential.ms) / double(lowerBound));
    std::printf("stored rows identical to the 1-in-flight run, in the same order: %s (%d rows)\n",
                inFlight.rows == sequential.rows ? "yes" : "NO", int(inFlight.rows.size()));
    return inFlight.rows == sequential.rows ? 0 : 1;
}
