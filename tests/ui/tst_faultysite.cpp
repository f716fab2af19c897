// Every download job against a broken or hostile site (the double's fault
// switches on the one page the job reads): the job ends within the
// transport's limits with its failure line, which says what happened and
// what to do, the window's thread is never frozen meanwhile, and nothing
// stored changes. How long the window's thread waits at most is a figure of
// bench/bench_faulty_site.
#include "FaultySiteRuns.h"
#include "StoredRows.h"

#include <QFile>

using namespace DealWindow;
using namespace FaultySite;

namespace {

// However loaded the machine, a job against a fault ends long before the
// default time-out of 60 s would end it: its limits end it.
constexpr int JobEndsWithinMs = TimeLimit + 20000;
// Only a frozen window goes this long without serving its events.
constexpr int FrozenMs = 3000;

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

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

    // Runs the job with `fault` on its page and checks its end, that the
    // window was never frozen and the stored data.
    void runFaulty(JobIndex index, const QString &fault, const QStringList &expected)
    {
        const Job job = Jobs().at(index);
        QVERIFY(m_f->site().setFixture(SiteWith(3, QJsonObject{{job.faultyPage, fault}})));
        selectAuctions(main(), {QStringLiteral("w1")});
        const QString before = TestSupport::StoredRows();
        const QByteArray settings = fileBytes(Tessaly::SettingFilePath());
        m_f->clearMessages();

        GapMeter gaps;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(runJob(w().Jobs(), [&] { return job.start(w()); }));
        const qint64 took = clock.elapsed();
        const qint64 longestGap = gaps.longest();

        QCOMPARE(TestSupport::StoredRows(), before);
        QCOMPARE(fileBytes(Tessaly::SettingFilePath()), settings);
        QCOMPARE(m_f->messages(), expected);
        QVERIFY2(took < JobEndsWithinMs, qPrintable(QStringLiteral("the job took %1 ms").arg(took)));
        QVERIFY2(longestGap < FrozenMs, qPrintable(QStringLiteral("the window was frozen for %1 ms").arg(longestGap)));
    }

private slots:
    void initTestCase()
    {
        PasswordStore::UseRunOnly();
        SetTransportLimits();
        QVERIFY(OpenWithW1Stored(m_f));
        QCOMPARE(main()->model()->row(main()->model()->findRow(BidColumn::Aid, QStringLiteral("w1"))).sub[BidColumn::NaviCount],
                 QStringLiteral("2(1)"));
    }
    void cleanupTestCase() { m_f.reset(); }

    void wonListDownload_data() { faults_data(); }
    void wonListDownload()
    {
        QFETCH(QString, fault);
        QFETCH(QString, words);
        runFaulty(WonListJob, fault,
                  {QStringLiteral("落札情報ダウンロード開始…"), QStringLiteral("落札データダウンロードに失敗しました：") + words});
    }

    void detailDownload_data() { faults_data(); }
    void detailDownload()
    {
        QFETCH(QString, fault);
        QFETCH(QString, words);
        runFaulty(DetailJob, fault,
                  {QStringLiteral("落札詳細データダウンロード開始…"),
                   QStringLiteral("w1：落札者情報が見つかりません。処理を中止します。") + words,
                   QStringLiteral("落札詳細データダウンロード終了")});
    }

    void naviContactPage_data() { faults_data(); }
    void naviContactPage()
    {
        QFETCH(QString, fault);
        QFETCH(QString, words);
        // Noise arrives whole but is no contact page; the rest never arrive
        // or arrive as an error.
        const QString what = fault == QLatin1String("randomBody") ? QStringLiteral("w1：取引ナビのページを読み取れませんでした。")
                                                                  : QStringLiteral("w1：取引ナビのページを取得できませんでした。");
        runFaulty(NaviContactJob, fault,
                  {QStringLiteral("ナビ情報ダウンロード開始…"), what + words,
                   QStringLiteral("ナビ情報をダウンロード終了（1件の取引ナビを取得できませんでした）")});
    }

    void naviMessagePage_data() { faults_data(); }
    void naviMessagePage()
    {
        QFETCH(QString, fault);
        QFETCH(QString, words);
        runFaulty(NaviMessageJob, fault,
                  {QStringLiteral("ナビ情報ダウンロード開始…"),
                   QStringLiteral("w1：メッセージ取得時に予期せぬエラーが発生しました。") + words,
                   QStringLiteral("ナビ情報をダウンロード終了（1件の取引ナビを取得できませんでした）")});
    }
};

QTEST_MAIN(TestFaultySite)
#include "tst_faultysite.moc"
