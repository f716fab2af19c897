// The won-list download as the main window runs it, against the site double:
// a refused start, full and new-only downloads merged into the lists and the
// database, failures that store nothing, and the stop question answered both
// ways.
#include "SiteDouble.h"
#include "core/BidListModel.h"
#include "core/Constants.h"
#include "storage/Database.h"
#include "storage/IniFile.h"
#include "ui/main/BidDownloadController.h"
#include "ui/main/FormNavi.h"
#include "ui/main/FrameBid.h"

#include <QAction>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QListWidget>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString Buyer = QStringLiteral("buyer_1");

QJsonObject won(int n)
{
    return QJsonObject{
        { QStringLiteral("aid"), QStringLiteral("d%1").arg(5000000 + n) },
        { QStringLiteral("title"), n == 3 ? QStringLiteral("Tom's ジャズ LP 'Blue' 盤") : QStringLiteral("落札品 %1").arg(n) },
        { QStringLiteral("price"), QStringLiteral("1,%1").arg(n % 1000, 3, 10, QLatin1Char('0')) },
        { QStringLiteral("endTime"), QStringLiteral("%1月%2日 %3時%4分").arg(1 + n % 12).arg(1 + n % 28).arg(n % 24).arg(n % 60) },
        { QStringLiteral("seller"), QStringLiteral("seller_%1").arg(n % 5) } };
}

// Won auctions numbered from `newest` down to `oldest`, newest first.
QJsonObject fixture(int newest, int oldest, bool reconfirm = false)
{
    QJsonArray list;
    for (int n = newest; n >= oldest; --n)
        list.append(won(n));
    QJsonObject account{ { QStringLiteral("id"), Buyer },
                         { QStringLiteral("password"), QStringLiteral("secret1") },
                         { QStringLiteral("displayName"), QStringLiteral("表示名さん") },
                         { QStringLiteral("reconfirm"), reconfirm },
                         { QStringLiteral("won"), list } };
    return QJsonObject{ { QStringLiteral("accounts"), QJsonArray{ account } },
                        { QStringLiteral("session"), Buyer } };
}

QString aid(int n)
{
    return won(n).value(QStringLiteral("aid")).toString();
}

int storedRows(const QString &where = QString())
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral("SELECT COUNT(*) FROM T_BidData WHERE LoginId=:l") + where);
    q.bindValue(QStringLiteral(":l"), Buyer);
    Db::Exec(q);
    return q.next() ? q.value(0).toInt() : -1;
}

} // namespace

class TestBidDownloadWindow : public QObject
{
    Q_OBJECT
    SiteDouble m_site;
    QTemporaryDir m_home;
    std::unique_ptr<TFormNavi> m_w;
    QString m_previousDir;

    BidDownloadController *controller() const { return m_w->DownloadController(); }
    QStringList messages() const
    {
        QStringList out;
        for (int k = 0; k < m_w->ListBoxMessage->count(); ++k)
            out.append(m_w->ListBoxMessage->item(k)->text());
        return out;
    }
    BidListModel *mainList() const { return m_w->FrameBidMain->model(); }
    int mainRowOf(const QString &id) const { return mainList()->findRow(BidColumn::Aid, id); }

    // Runs one command and waits until its job has ended (a refused job
    // never starts).
    bool runJob(const std::function<void()> &command)
    {
        QSignalSpy ended(controller(), &BidDownloadController::jobEnded);
        command();
        return !controller()->Running() || ended.wait(60000);
    }

private slots:
    void initTestCase()
    {
        m_previousDir = QDir::currentPath();
        QVERIFY(m_home.isValid());
        QVERIFY(QDir::setCurrent(m_home.path()));
        Tessaly::InitConstants();
        QVERIFY2(m_site.start(QJsonObject{ { QStringLiteral("accounts"), QJsonArray() } }), qPrintable(m_site.errorString()));
        QVERIFY(m_site.writeSiteKeys(Tessaly::SettingFilePath()));
        m_w = std::make_unique<TFormNavi>();
        m_w->show();
        QVERIFY(QTest::qWaitFor([&] { return m_w->IdleDone(); }, 20000));
        QVERIFY(controller());
    }
    void cleanupTestCase()
    {
        m_w.reset();
        QDir::setCurrent(m_previousDir);
    }
    void init() { m_w->ListBoxMessage->clear(); }

    void refusedWithoutLoginOrOnPasswordQuestion()
    {
        QVERIFY(m_site.setFixture(QJsonObject{ { QStringLiteral("accounts"), QJsonArray() } }));
        QVERIFY(runJob([&] { controller()->DownloadAll(); }));
        QCOMPARE(messages(), QStringList{ QStringLiteral("ログインしていません。処理を中止します。") });
        QCOMPARE(m_w->JobKind, 0);

        m_w->ListBoxMessage->clear();
        QVERIFY(m_site.setFixture(fixture(5, 1, true)));
        QVERIFY(runJob([&] { controller()->DownloadNew(); }));
        QCOMPARE(messages(), QStringList{ QStringLiteral("表示名さん：再パスワード要求がありました。処理を中止します。") });
        QCOMPARE(m_w->JobKind, 0);
        QVERIFY(!controller()->Running());
        QCOMPARE(storedRows(), 0);
    }

    void failuresStoreNothing_data()
    {
        QTest::addColumn<QJsonObject>("site");
        QTest::addColumn<QStringList>("ending");
        QJsonObject brokenPage2 = fixture(60, 1);
        brokenPage2.insert(QStringLiteral("pages"), QJsonObject{ { QStringLiteral("/jp/show/mystatus?alocale=0jp&select=won&apg=2"),
                                                                   QStringLiteral("<html>混雑しています</html>") } });
        QTest::newRow("second page without list")
            << brokenPage2 << QStringList{ QStringLiteral("落札データダウンロードに失敗しました"), QStringLiteral("次ページ取得失敗") };
        QTest::newRow("no won auctions") << fixture(0, 1) << QStringList{ QStringLiteral("ダウンロードするデータがありません") };
    }
    void failuresStoreNothing()
    {
        QFETCH(QJsonObject, site);
        QFETCH(QStringList, ending);
        QVERIFY(m_site.setFixture(site));
        QVERIFY(runJob([&] { controller()->DownloadAll(); }));
        QCOMPARE(messages(), QStringList{ QStringLiteral("落札情報ダウンロード開始…") } + ending);
        QCOMPARE(storedRows(), 0);
        QCOMPARE(mainList()->rowCount(), 0);
        QCOMPARE(m_w->JobKind, 0);
        QVERIFY(m_w->ActionBidDownload->isEnabled());
        QVERIFY(!m_w->MainMenuDataDownloadQuit->isEnabled());
    }

    void stopConfirmedStoresNothing()
    {
        QVERIFY(m_site.setFixture(fixture(150, 1)));
        QString asked;
        controller()->Ask = [&](const QString &q) { asked = q; return true; };
        QVERIFY(runJob([&] {
            controller()->DownloadAll();
            QVERIFY(m_w->MainMenuDataDownloadQuit->isEnabled());
            controller()->Stop();
        }));
        QCOMPARE(asked, QStringLiteral("落札データダウンロードを中止しますか？"));
        QCOMPARE(messages(), (QStringList{ QStringLiteral("落札情報ダウンロード開始…"),
                                           QStringLiteral("落札者情報ダウンロードを中止しました") }));
        QCOMPARE(m_w->JobKind, 0);
        QVERIFY(!controller()->Running());
        // The abandoned worker never reports: nothing arrives later either.
        QTest::qWait(300);
        QCOMPARE(storedRows(), 0);
        QCOMPARE(mainList()->rowCount(), 0);
        QCOMPARE(messages().size(), 2);
    }

    void stopCancelledGoesOnAndFullDownloadFillsTheList()
    {
        QVERIFY(m_site.setFixture(fixture(120, 1)));
        controller()->Ask = [&](const QString &) { return false; };
        QVERIFY(runJob([&] {
            controller()->DownloadAll();
            controller()->Stop();
            QVERIFY(m_w->MainMenuDataDownloadQuit->isEnabled());
        }));
        QCOMPARE(messages(), (QStringList{ QStringLiteral("落札情報ダウンロード開始…"),
                                           QStringLiteral("落札データダウンロード終了(新着：120件)") }));
        QCOMPARE(storedRows(), 120);
        QCOMPARE(mainList()->rowCount(), 120);
        const int r = mainRowOf(aid(118));
        QVERIFY(r >= 0);
        QCOMPARE(mainList()->row(r).caption, QStringLiteral("3"));
        QCOMPARE(mainList()->row(mainRowOf(aid(3))).sub[BidColumn::Title], QStringLiteral("Tom's ジャズ LP 'Blue' 盤"));
        QCOMPARE(QString(mainList()->row(r).sub[BidColumn::Price]).remove(QLatin1Char(',')), QStringLiteral("1118"));
        QCOMPARE(m_w->ProgressBar->value(), m_w->ProgressBar->maximum());
        QCOMPARE(m_w->StatusText(1), QStringLiteral("120件(0件)"));
        QCOMPARE(m_w->JobKind, 0);
        QVERIFY(!m_w->MainMenuDataDownloadQuit->isEnabled());
    }

    void newOnlyStopsAtTheNewestStored()
    {
        // Three auctions were won since; the newest stored one is number 120.
        QVERIFY(m_site.setFixture(fixture(123, 1)));
        QVERIFY(runJob([&] { controller()->DownloadNew(); }));
        QCOMPARE(messages(), (QStringList{ QStringLiteral("新規落札情報ダウンロード開始…"),
                                           QStringLiteral("落札データダウンロード終了(新着：3件)") }));
        QCOMPARE(storedRows(), 123);
        QCOMPARE(mainList()->rowCount(), 123);
        QCOMPARE(mainList()->row(mainRowOf(aid(123))).caption, QStringLiteral("1"));
        QCOMPARE(mainList()->row(mainRowOf(aid(120))).caption, QStringLiteral("4"));
        QCOMPARE(mainList()->row(mainRowOf(aid(1))).caption, QStringLiteral("123"));

        // Nothing new: nothing changes.
        m_w->ListBoxMessage->clear();
        QVERIFY(runJob([&] { controller()->DownloadNew(); }));
        QCOMPARE(messages().last(), QStringLiteral("落札データダウンロード終了"));
        QCOMPARE(storedRows(), 123);
    }

    void fullDownloadKeepsMemoAndDropsVanishedAuctions()
    {
        // The user's memo and flag on a stored auction.
        QSqlQuery q = Db::CreateQuery(QStringLiteral(
            "UPDATE T_BidData SET Remarks='梱包丁寧', PaymentFlg='●' WHERE LoginId=:l AND Aid=:a"));
        q.bindValue(QStringLiteral(":l"), Buyer);
        q.bindValue(QStringLiteral(":a"), aid(50));
        Db::Exec(q);

        // Auction 10 is no longer listed.
        QJsonObject f = fixture(123, 1);
        QJsonObject account = f.value(QStringLiteral("accounts")).toArray().at(0).toObject();
        QJsonArray list = account.value(QStringLiteral("won")).toArray();
        list.removeAt(123 - 10);
        account.insert(QStringLiteral("won"), list);
        f.insert(QStringLiteral("accounts"), QJsonArray{ account });
        QVERIFY(m_site.setFixture(f));

        QVERIFY(runJob([&] { controller()->DownloadAll(); }));
        QCOMPARE(messages().last(), QStringLiteral("落札データダウンロード終了"));
        QCOMPARE(storedRows(), 123);
        QCOMPARE(storedRows(QStringLiteral(" AND DeleteFlg<>0")), 1);
        QCOMPARE(mainRowOf(aid(10)), -1);
        QCOMPARE(mainList()->rowCount(), 122);
        QCOMPARE(mainList()->row(mainRowOf(aid(9))).caption, QStringLiteral("114"));

        QSqlQuery check = Db::CreateQuery(QStringLiteral(
            "SELECT Remarks, PaymentFlg, [Index], DeleteFlg FROM T_BidData WHERE LoginId=:l AND Aid=:a"));
        check.bindValue(QStringLiteral(":l"), Buyer);
        check.bindValue(QStringLiteral(":a"), aid(50));
        Db::Exec(check);
        QVERIFY(check.next());
        QCOMPARE(check.value(0).toString(), QStringLiteral("梱包丁寧"));
        QCOMPARE(check.value(1).toString(), QStringLiteral("●"));
        QCOMPARE(check.value(2).toInt(), 123 - 50 + 1);
        QVERIFY(!check.value(3).toBool());
    }

    void startupBatchDownloadsForEveryRegisteredLogin()
    {
        // Two registered logins, the second with a wrong password; the batch
        // runs at every start (-1).
        // buyer_1 has won one more auction since.
        QJsonObject f = fixture(124, 1);
        f.remove(QStringLiteral("session"));
        QJsonArray accounts = f.value(QStringLiteral("accounts")).toArray();
        accounts.append(QJsonObject{ { QStringLiteral("id"), QStringLiteral("buyer_2") },
                                     { QStringLiteral("password"), QStringLiteral("secret2") },
                                     { QStringLiteral("won"), QJsonArray{ won(900) } } });
        f.insert(QStringLiteral("accounts"), accounts);
        QVERIFY(m_site.setFixture(f));
        IniFile ini;
        ini.WriteBool(QStringLiteral("Setting"), QStringLiteral("LoginRegistBidDownloadNow"), true);
        ini.WriteInteger(QStringLiteral("Setting"), QStringLiteral("LoginRegistBidDownloadNowLimit"), -1);
        ini.WriteInteger(QStringLiteral("Setting"), QStringLiteral("LoginRegistBidDownloadNowLimitCount"), 5);
        m_w->RegisteredLogins = { { Buyer, QStringLiteral("secret1") }, { QStringLiteral("buyer_2"), QStringLiteral("wrong") } };
        const int before = storedRows();

        controller()->RunStartupBatch();

        const QStringList m = messages();
        QCOMPARE(m.first(), QStringLiteral("登録ログインID新規落札データダウンロード開始…"));
        QVERIFY2(m.contains(QStringLiteral("buyer_1でログインしました")), qPrintable(m.join(u'|')));
        QVERIFY(m.contains(QStringLiteral("新規落札情報ダウンロード開始…")));
        QVERIFY(m.contains(QStringLiteral("落札データダウンロード終了(新着：1件)")));
        QVERIFY(m.contains(QStringLiteral("buyer_2ログインに失敗しました")));
        QCOMPARE(m.last(), QStringLiteral("登録ログインID新規落札データダウンロード終了"));
        QCOMPARE(storedRows(), before + 1);
        QVERIFY(m_w->CurrentLoginId.isEmpty());
        QCOMPARE(mainList()->rowCount(), 0);
        QVERIFY(!m_w->BatchLoginRunning);
        QVERIFY(m_w->PageControlMain->isEnabled());
        QCOMPARE(IniFile().ReadInteger(QStringLiteral("Setting"), QStringLiteral("LoginRegistBidDownloadNowLimitCount"), 0), 6);

        // With the limit at 0 the batch never runs.
        m_w->ListBoxMessage->clear();
        ini.WriteInteger(QStringLiteral("Setting"), QStringLiteral("LoginRegistBidDownloadNowLimit"), 0);
        controller()->RunStartupBatch();
        QVERIFY(messages().isEmpty());
    }
};

QTEST_MAIN(TestBidDownloadWindow)
#include "tst_biddownload.moc"
