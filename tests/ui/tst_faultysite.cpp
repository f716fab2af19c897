// Every download job against a broken or hostile site (the double's fault
// switches on the one page the job reads): the job ends within the
// transport's limits with its failure line, which says what happened and
// what to do, the window's thread is never held up meanwhile, and nothing
// stored changes.
#include "DealWindowSupport.h"
#include "StoredRows.h"
#include "site/Html.h"
#include "ui/main/DetailDownloadController.h"
#include "ui/main/NaviDownloadController.h"

#include <QElapsedTimer>
#include <QFile>

using namespace DealWindow;

namespace {

// The transport's limits while these tests run: a byte a second keeps the
// time-out from ending a drip, the time limit must.
constexpr int Timeout = 1500;
constexpr int TimeLimit = 3000;
// The site questions around a job (who is logged in, before and after).
constexpr int QuestionsMs = 2500;

// w1 with three messages, of which the first two are stored before the faults.
QJsonObject siteWith(int messages, const QJsonObject &faults = QJsonObject())
{
    QJsonObject s = site(3);
    QJsonArray accounts = s.value(QStringLiteral("accounts")).toArray();
    QJsonObject buyer = accounts.at(0).toObject();
    QJsonArray list = buyer.value(QStringLiteral("won")).toArray();
    QJsonObject w1 = list.last().toObject();
    QJsonArray navi;
    for (int k = 1; k <= messages; ++k)
        navi.append(QJsonObject{{QStringLiteral("body"), QStringLiteral("メッセージ %1").arg(k)},
                                {QStringLiteral("sent"), k == 2}});
    w1.insert(QStringLiteral("navi"), navi);
    list.replace(list.size() - 1, w1);
    buyer.insert(QStringLiteral("won"), list);
    accounts.replace(0, buyer);
    s.insert(QStringLiteral("accounts"), accounts);
    s.insert(QStringLiteral("faults"), faults);
    return s;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// The longest time the thread went without serving its events, measured by
// a timer that should tick every 10 ms.
class GapMeter
{
public:
    GapMeter()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = qMax(m_longest, m_sinceTick.restart());
        });
        m_sinceTick.start();
        m_timer.start();
    }
    qint64 longest() const { return qMax(m_longest, m_sinceTick.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
};

} // namespace

class TestFaultySite : public QObject
{
    Q_OBJECT
    std::unique_ptr<WindowFixture> m_f;

    TFormNavi &w() const { return *m_f->window; }
    TFrameBid *main() const { return w().Widgets().FrameBidMain; }

    // Every fault with the words each failure line ends with: what happened
    // and what to do.
    void faults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("words");
        const QString later = QStringLiteral("時間をおいてもう一度お試しください。");
        const QString browser = QStringLiteral("ブラウザでサイトを確認してください。");
        const QString changed = QStringLiteral("（サイトが変わった可能性があります）。");
        const QString silent = QStringLiteral("サイトから1.5秒以内に応答がありませんでした。") + later;
        QTest::newRow("hangAfterHeaders") << QStringLiteral("hangAfterHeaders") << silent;
        QTest::newRow("hangMidBody") << QStringLiteral("hangMidBody") << silent;
        QTest::newRow("resetMidBody") << QStringLiteral("resetMidBody") << QStringLiteral("サイトとの通信が途中で切れました。") + later;
        QTest::newRow("randomBody") << QStringLiteral("randomBody")
                                    << QStringLiteral("ページが想定した内容ではありませんでした") + changed + browser;
        QTest::newRow("serverError") << QStringLiteral("serverError")
                                     << QStringLiteral("サイトがエラーを返しました（ステータス500）。") + later
                                            + QStringLiteral("直らないときは") + browser;
        QTest::newRow("redirectLoop") << QStringLiteral("redirectLoop")
                                      << QStringLiteral("サイトの転送先を開けませんでした") + changed + browser;
        QTest::newRow("redirectOtherScheme") << QStringLiteral("redirectOtherScheme")
                                             << QStringLiteral("サイトの転送先を開けませんでした") + changed + browser;
        QTest::newRow("endlessBody") << QStringLiteral("endlessBody")
                                     << QStringLiteral("サイトから想定外に大きなページが届いたため、読み込みをやめました") + changed + browser;
        QTest::newRow("slowDrip") << QStringLiteral("slowDrip") << QStringLiteral("サイトの応答が3秒以内に終わりませんでした。") + later;
    }

    // Runs the job with `fault` on the page at `target` and checks its end,
    // the window's responsiveness and the stored data.
    void runFaulty(const QString &target, const QString &fault, const std::function<bool()> &command,
                   const QStringList &expected)
    {
        QVERIFY(m_f->site().setFixture(siteWith(3, QJsonObject{{target, fault}})));
        const QString before = TestSupport::StoredRows();
        const QByteArray settings = fileBytes(Tessaly::SettingFilePath());
        m_f->clearMessages();

        GapMeter gaps;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(runJob(w().Jobs(), command));
        const qint64 took = clock.elapsed();
        const qint64 longestGap = gaps.longest();

        QCOMPARE(TestSupport::StoredRows(), before);
        QCOMPARE(fileBytes(Tessaly::SettingFilePath()), settings);
        QCOMPARE(m_f->messages(), expected);
        QVERIFY2(took < TimeLimit + QuestionsMs, qPrintable(QStringLiteral("the job took %1 ms").arg(took)));
        QVERIFY2(longestGap <= 100, qPrintable(QStringLiteral("the window was held up for %1 ms").arg(longestGap)));
    }

private slots:
    void initTestCase()
    {
        PasswordStore::UseRunOnly();
        html::SetDefaultTimeout(Timeout);
        html::SetDefaultTimeLimit(TimeLimit);
        html::SetDefaultMaxBodySize(1024 * 1024);
        // The won list and the first two messages of w1 are stored.
        QVERIFY(openWithWonList(m_f, siteWith(2)));
        selectAuctions(main(), {QStringLiteral("w1")});
        QVERIFY(runJob(w().Jobs(), [&] { return w().NaviDownloads().DownloadSelected(); }));
        QCOMPARE(main()->model()->row(main()->model()->findRow(BidColumn::Aid, QStringLiteral("w1"))).sub[BidColumn::NaviCount],
                 QStringLiteral("2(1)"));
    }
    void cleanupTestCase() { m_f.reset(); }

    void wonListDownload_data() { faults_data(); }
    void wonListDownload()
    {
        QFETCH(QString, fault);
        QFETCH(QString, words);
        runFaulty(QStringLiteral("/jp/show/mystatus?alocale=0jp&select=won&apg=1"), fault,
                  [&] { return w().Downloads().DownloadAll(); },
                  {QStringLiteral("落札情報ダウンロード開始…"), QStringLiteral("落札データダウンロードに失敗しました：") + words});
    }

    void detailDownload_data() { faults_data(); }
    void detailDownload()
    {
        QFETCH(QString, fault);
        QFETCH(QString, words);
        selectAuctions(main(), {QStringLiteral("w1")});
        runFaulty(QStringLiteral("/jp/auction/w1"), fault, [&] { return w().Details().DownloadSelected(); },
                  {QStringLiteral("落札詳細データダウンロード開始…"),
                   QStringLiteral("w1：落札者情報が見つかりません。処理を中止します。") + words,
                   QStringLiteral("落札詳細データダウンロード終了")});
    }

    void naviContactPage_data() { faults_data(); }
    void naviContactPage()
    {
        QFETCH(QString, fault);
        QFETCH(QString, words);
        selectAuctions(main(), {QStringLiteral("w1")});
        // Noise arrives whole but is no contact page; the rest never arrive
        // or arrive as an error.
        const QString what = fault == QLatin1String("randomBody") ? QStringLiteral("w1：取引ナビのページを読み取れませんでした。")
                                                                  : QStringLiteral("w1：取引ナビのページを取得できませんでした。");
        runFaulty(QStringLiteral("/jp/show/contact?aID=w1"), fault,
                  [&] { return w().NaviDownloads().DownloadSelected(); },
                  {QStringLiteral("ナビ情報ダウンロード開始…"), what + words,
                   QStringLiteral("ナビ情報をダウンロード終了（1件の取引ナビを取得できませんでした）")});
    }

    void naviMessagePage_data() { faults_data(); }
    void naviMessagePage()
    {
        QFETCH(QString, fault);
        QFETCH(QString, words);
        selectAuctions(main(), {QStringLiteral("w1")});
        runFaulty(QStringLiteral("/show/contact_detail"), fault, [&] { return w().NaviDownloads().DownloadSelected(); },
                  {QStringLiteral("ナビ情報ダウンロード開始…"),
                   QStringLiteral("w1：メッセージ取得時に予期せぬエラーが発生しました。") + words,
                   QStringLiteral("ナビ情報をダウンロード終了（1件の取引ナビを取得できませんでした）")});
    }
};

QTEST_MAIN(TestFaultySite)
#include "tst_faultysite.moc"
