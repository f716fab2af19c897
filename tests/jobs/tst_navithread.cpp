// The navi download worker over real HTTP against the site double: several
// auctions read at once hand over exactly what reading them one after
// another gives, in the same order, never more than the allowed number at a
// time; a pause holds every reader, a stop keeps a beginning of the list,
// and a cancel ends readers waiting on a silent server at once.
#include "SiteDouble.h"
#include "jobs/ThreadNaviDownload.h"
#include "site/Html.h"

#include <QAtomicInt>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QtTest>

namespace {

const QString Login = QStringLiteral("buyer_1");

QJsonObject auction(int k, int messages, const QJsonObject &extra = QJsonObject())
{
    QJsonObject a = extra;
    a.insert(QStringLiteral("aid"), QStringLiteral("t%1").arg(k));
    a.insert(QStringLiteral("title"), QStringLiteral("商品 %1").arg(k));
    a.insert(QStringLiteral("price"), QStringLiteral("1,000"));
    a.insert(QStringLiteral("endTime"), QStringLiteral("1月2日 3時4分"));
    a.insert(QStringLiteral("seller"), QStringLiteral("seller_%1").arg(k % 3));
    QJsonArray navi;
    for (int m = 1; m <= messages; ++m)
        navi.append(QJsonObject{{QStringLiteral("body"), QStringLiteral("本文 %1-%2\n二行目").arg(k).arg(m)},
                                {QStringLiteral("sent"), m % 3 == 0}});
    a.insert(QStringLiteral("navi"), navi);
    return a;
}

QJsonObject fixture(const QJsonArray &won, int latencyMs, const QJsonArray &hang = QJsonArray())
{
    const QJsonObject account{{QStringLiteral("id"), Login}, {QStringLiteral("won"), won}};
    return QJsonObject{{QStringLiteral("accounts"), QJsonArray{account}},
                       {QStringLiteral("session"), Login},
                       {QStringLiteral("latencyMs"), latencyMs},
                       {QStringLiteral("hang"), hang}};
}

QList<NaviTarget> targets(int count)
{
    QList<NaviTarget> list;
    for (int k = 0; k < count; ++k)
        list.append({QStringLiteral("t%1").arg(k), 0, QStringLiteral("seller_%1").arg(k % 3)});
    return list;
}

// An auction's result as one line: outcome, line, numbers, a digest of the rest.
QString describe(const NaviAuctionResult &r)
{
    QStringList numbers;
    QCryptographicHash digest(QCryptographicHash::Sha1);
    for (const NaviMessage &m : r.Messages) {
        numbers.append(m.Number);
        digest.addData(QStringList{m.Subject, m.WriteId, m.Received ? QStringLiteral("r") : QStringLiteral("s"),
                                   m.Date, m.Message}
                           .join(QLatin1Char('|'))
                           .toUtf8());
    }
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(r.Aid)
        .arg(int(r.Result))
        .arg(r.MessageText, numbers.join(QLatin1Char(',')), QString::fromLatin1(digest.result().toHex()));
}

// Counts the pages being fetched at once and in all.
class CountingDownload : public ThreadNaviDownload
{
public:
    QAtomicInt fetching;
    QAtomicInt mostAtOnce;
    QAtomicInt fetched;
    QAtomicInt begunWhilePaused;

protected:
    FetchedPage FetchPage(const QString &url) override
    {
        if (Paused())
            begunWhilePaused.fetchAndAddOrdered(1);
        const int now = fetching.fetchAndAddOrdered(1) + 1;
        for (int most = mostAtOnce.loadAcquire(); now > most && !mostAtOnce.testAndSetOrdered(most, now);)
            most = mostAtOnce.loadAcquire();
        const FetchedPage page = ThreadNaviDownload::FetchPage(url);
        fetching.fetchAndAddOrdered(-1);
        fetched.fetchAndAddOrdered(1);
        return page;
    }
};

} // namespace

class TestNaviThread : public QObject
{
    Q_OBJECT
    SiteDouble m_site;

    void setUp(CountingDownload &w, int count, int inFlight)
    {
        w.Targets = targets(count);
        w.ItemHost = m_site.baseUrl();
        w.InFlight = inFlight;
    }
    // `count` auctions with `messages` each, every answer `latencyMs` late.
    bool serve(int count, int messages, int latencyMs, const QJsonArray &hang = QJsonArray())
    {
        QJsonArray won;
        for (int k = 0; k < count; ++k)
            won.append(auction(k, messages));
        return m_site.setFixture(fixture(won, latencyMs, hang));
    }

private slots:
    void initTestCase()
    {
        // A silent page gives up after a second here, not after a minute.
        html::SetDefaultTimeout(1000);
        QVERIFY2(m_site.start(fixture({}, 0)), qPrintable(m_site.errorString()));
    }

    void inFlightHandsOverWhatOneAfterAnotherGives_data()
    {
        QTest::addColumn<int>("inFlight");
        QTest::newRow("4 at once") << 4;
        QTest::newRow("more than there are auctions") << 20;
    }
    void inFlightHandsOverWhatOneAfterAnotherGives()
    {
        QFETCH(int, inFlight);
        // Auctions with many, few and no messages, one without a message
        // list, one whose message page says the access was wrong, one whose
        // message page never answers.
        QJsonArray won;
        for (int k = 0; k < 12; ++k) {
            QJsonObject extra;
            if (k == 3)
                extra.insert(QStringLiteral("naviUnavailable"), true);
            if (k == 5)
                extra.insert(QStringLiteral("naviProcedureError"), true);
            won.append(auction(k, k == 7 ? 25 : (k == 2 ? 0 : 1 + k % 4), extra));
        }
        const QJsonArray hang{QStringLiteral("/show/contact_detail?aID=t9&no=2&bid=%1").arg(Login)};
        QVERIFY(m_site.setFixture(fixture(won, 15, hang)));

        auto readAll = [&](int atOnce, int *mostAtOnce) {
            CountingDownload w;
            setUp(w, 12, atOnce);
            w.RunJob();
            *mostAtOnce = w.mostAtOnce.loadAcquire();
            QStringList lines;
            for (const NaviAuctionResult &r : w.TakeFinished())
                lines.append(describe(r));
            return lines;
        };
        int sequentialMost = 0, parallelMost = 0;
        const QStringList sequential = readAll(1, &sequentialMost);
        const QStringList parallel = readAll(inFlight, &parallelMost);

        QCOMPARE(sequentialMost, 1);
        QVERIFY2(parallelMost > 1 && parallelMost <= std::min(inFlight, 12), qPrintable(QString::number(parallelMost)));
        QCOMPARE(parallel, sequential);
        QCOMPARE(sequential.size(), 12);
        for (int k = 0; k < 12; ++k)
            QVERIFY2(sequential.at(k).startsWith(QStringLiteral("t%1|").arg(k)), qPrintable(sequential.at(k)));
        // Spot checks of what both gave.
        QVERIFY(sequential.at(7).contains(QStringLiteral("|25,24,23,")));
        QVERIFY(sequential.at(3).startsWith(QStringLiteral("t3|%1|t3：取引ナビのページを読み取れませんでした。")
                                                .arg(int(NaviAuctionResult::NoList))));
        QVERIFY(sequential.at(5).contains(QStringLiteral("t5：メッセージ取得時に正しい手順で")));
        QVERIFY(sequential.at(9).startsWith(QStringLiteral("t9|%1|t9：メッセージ取得時に予期せぬエラーが発生しました。"
                                                           "サイトから1秒以内に応答がありませんでした。")
                                                .arg(int(NaviAuctionResult::Failed))));
    }

    void pauseHoldsEveryReader()
    {
        QVERIFY(serve(12, 3, 80));
        CountingDownload w;
        setUp(w, 12, 4);
        w.start();
        QTRY_VERIFY_WITH_TIMEOUT(w.fetched.loadAcquire() >= 6, 20000);
        w.Pause();
        // The pages under way come in (readers that ignored the pause would
        // keep some page under way all the time); a reader that had passed
        // its check when the pause came may begin one page more, no reader
        // more than that.
        QTRY_COMPARE_WITH_TIMEOUT(w.fetching.loadAcquire(), 0, 20000);
        const int settled = w.fetched.loadAcquire();
        QVERIFY2(w.begunWhilePaused.loadAcquire() <= 4, qPrintable(QString::number(w.begunWhilePaused.loadAcquire())));
        // While a page of the double comes here (as late as theirs), no
        // reader asks for another.
        int status = 0;
        m_site.request("GET", "/", QByteArray(), &status);
        QVERIFY(status != 0);
        QCOMPARE(w.fetching.loadAcquire(), 0);
        QCOMPARE(w.fetched.loadAcquire(), settled);
        QVERIFY(!w.isFinished());

        w.Resume();
        QVERIFY(w.wait(30000));
        QCOMPARE(w.Status, int(DownloadStatus::Completed));
        QCOMPARE(w.TakeFinished().size(), 12);
        QCOMPARE(w.fetched.loadAcquire(), 12 * 4);
    }

    void stopKeepsTheAuctionsBeforeIt()
    {
        QVERIFY(serve(16, 4, 40));
        CountingDownload w;
        setUp(w, 16, 4);
        w.start();
        QTRY_VERIFY_WITH_TIMEOUT(w.fetched.loadAcquire() >= 15, 20000);
        w.RequestStop();
        QVERIFY(w.wait(30000));
        QCOMPARE(w.Status, int(DownloadStatus::Stopped));
        const QList<NaviAuctionResult> finished = w.TakeFinished();
        QVERIFY(finished.size() < 16);
        for (int k = 0; k < finished.size(); ++k) {
            QCOMPARE(finished.at(k).Aid, QStringLiteral("t%1").arg(k));
            QCOMPARE(finished.at(k).Result, NaviAuctionResult::Complete);
            QCOMPARE(finished.at(k).Messages.size(), 4);
        }
    }

    void cancelEndsSilentReadersAtOnce()
    {
        html::SetDefaultTimeout(60000);
        QVERIFY(serve(6, 2, 0, {QStringLiteral("/jp/show/contact")}));
        CountingDownload w;
        setUp(w, 6, 4);
        w.start();
        QTRY_COMPARE_WITH_TIMEOUT(w.fetching.loadAcquire(), 4, 10000);
        QElapsedTimer t;
        t.start();
        w.Cancel();
        QVERIFY(w.wait(10000));
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(w.fetching.loadAcquire(), 0);
        html::SetDefaultTimeout(1000);
    }
};

QTEST_GUILESS_MAIN(TestNaviThread)
#include "tst_navithread.moc"
