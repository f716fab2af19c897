// The navi download as the main window runs it, against the site double: the
// shown rows and the selected rows, later downloads that bring only newer
// messages (and, after a failed message page, the whole auction), stored
// messages that keep their folder and opened state whatever the page shows,
// the merge of numbers stored twice, the navi counts "T(R)" of the list, the
// lines of the message list, each deal stored as it is finished, the stop
// that keeps the deals finished before it, and the account changing under a
// running download.
#include "WindowFixture.h"
#include "core/BidColumns.h"
#include "core/BidListModel.h"
#include "storage/Database.h"
#include "storage/NaviFolderTreeModel.h"
#include "storage/NaviMessageTable.h"
#include "site/Html.h"
#include "ui/main/BidDownloadController.h"
#include "ui/main/FrameBid.h"
#include "ui/main/JobHome.h"
#include "ui/main/LoginController.h"
#include "ui/main/MainActions.h"
#include "ui/main/NaviPanelController.h"
#include "site/PasswordStore.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTreeView>

namespace {

const QString Buyer = QStringLiteral("buyer_1");

QString titleOf(const QString &aid)
{
    return QStringLiteral("落札品 ") + aid;
}

// A deal whose messages are sent by the buyer where `sent` says so, oldest first.
QJsonObject deal(const QString &aid, const QString &seller, const QList<bool> &sent,
                 const QJsonObject &extra = QJsonObject(), int procedureErrorAt = 0)
{
    QJsonArray navi;
    for (int k = 0; k < sent.size(); ++k) {
        QJsonObject m{{QStringLiteral("body"), QStringLiteral("%1 のメッセージ %2\n二行目").arg(aid).arg(k + 1)},
                      {QStringLiteral("sent"), sent.at(k)}};
        if (k + 1 == procedureErrorAt)
            m.insert(QStringLiteral("procedureError"), true);
        navi.append(m);
    }
    QJsonObject d = extra;
    d.insert(QStringLiteral("aid"), aid);
    d.insert(QStringLiteral("title"), titleOf(aid));
    d.insert(QStringLiteral("price"), QStringLiteral("2,000"));
    d.insert(QStringLiteral("endTime"), QStringLiteral("3月4日 21時0分"));
    d.insert(QStringLiteral("seller"), seller);
    d.insert(QStringLiteral("navi"), navi);
    return d;
}

QJsonObject site(const QJsonArray &won, int latencyMs = 0)
{
    const QJsonObject account{{QStringLiteral("id"), Buyer},
                              {QStringLiteral("password"), QStringLiteral("pw")},
                              {QStringLiteral("won"), won}};
    return QJsonObject{{QStringLiteral("accounts"), QJsonArray{account}},
                       {QStringLiteral("session"), Buyer},
                       {QStringLiteral("latencyMs"), latencyMs}};
}

// Five deals: n1 with two received of five, n2 without messages, n3 whose
// contact page has no list, n4 whose second message page fails (unless
// mended), n5 with two received.
QJsonArray fiveDeals(bool n4Fails)
{
    return {deal(QStringLiteral("n1"), QStringLiteral("seller_a"), {false, true, false, true, true}),
            deal(QStringLiteral("n2"), QStringLiteral("seller_b"), {}),
            deal(QStringLiteral("n3"), QStringLiteral("seller_c"), {false, true},
                 {{QStringLiteral("naviUnavailable"), true}}),
            deal(QStringLiteral("n4"), QStringLiteral("seller_d"), {false, true, false}, {}, n4Fails ? 2 : 0),
            deal(QStringLiteral("n5"), QStringLiteral("Seller_E"), {false, false})};
}

// A deal whose messages carry the given numbers; 2 is the buyer's, the others
// the seller's.
QJsonObject numberedDeal(const QString &aid, const QList<int> &numbers)
{
    QList<bool> sent;
    for (int n : numbers)
        sent.append(n == 2);
    QJsonObject d = deal(aid, QStringLiteral("seller_d"), sent);
    QJsonArray navi = d.value(QStringLiteral("navi")).toArray();
    for (int k = 0; k < numbers.size(); ++k) {
        QJsonObject m = navi.at(k).toObject();
        m.insert(QStringLiteral("no"), numbers.at(k));
        navi[k] = m;
    }
    d.insert(QStringLiteral("navi"), navi);
    return d;
}

// "number|folder|opened" of every stored message of the deal, by number.
QStringList naviRows(const QString &aid)
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "SELECT Number, FolderID, COALESCE(UnsealingFlg,0) FROM T_Navi WHERE Aid=:a AND LoginId=:l ORDER BY Number, rowid"));
    q.bindValue(QStringLiteral(":a"), aid);
    q.bindValue(QStringLiteral(":l"), Buyer);
    Db::Exec(q);
    QStringList rows;
    while (q.next())
        rows.append(QStringLiteral("%1|%2|%3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString()));
    return rows;
}

// Thirty deals with three messages each, the last contact page unanswered
// (the job runs until it is stopped or the page times out).
QJsonObject thirtyDeals(int latencyMs)
{
    QJsonArray won;
    for (int k = 0; k < 30; ++k)
        won.append(deal(QStringLiteral("s%1").arg(k, 2, 10, QLatin1Char('0')), QStringLiteral("seller_s"), {false, true, false}));
    QJsonObject s = site(won, latencyMs);
    s.insert(QStringLiteral("hang"), QJsonArray{QStringLiteral("/jp/show/contact?aID=s29")});
    return s;
}

int storedMessages(const QString &aid)
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral("SELECT COUNT(*) FROM T_Navi WHERE Aid=:a AND LoginId=:l"));
    q.bindValue(QStringLiteral(":a"), aid);
    q.bindValue(QStringLiteral(":l"), Buyer);
    Db::Exec(q);
    return q.next() ? q.value(0).toInt() : -1;
}

} // namespace

class TestNaviDownloadWindow : public QObject
{
    Q_OBJECT
    std::unique_ptr<WindowFixture> m_f;

    TFormNavi &w() const { return *m_f->window; }
    JobHome &jobs() const { return w().Jobs(); }
    TFrameBid *mainFrame() const { return w().Widgets().FrameBidMain; }
    BidListModel *mainList() const { return mainFrame()->model(); }
    QString countOf(const QString &aid) const
    {
        const int row = mainList()->findRow(BidColumn::Aid, aid);
        return row < 0 ? QStringLiteral("-") : mainList()->row(row).sub[BidColumn::NaviCount];
    }

    // Opens the window on the double and downloads the won list.
    bool openWithDeals(const QJsonObject &fixture)
    {
        m_f = std::make_unique<WindowFixture>(fixture);
        if (!m_f->ok() || !m_f->open())
            return false;
        return runJob([&] { return w().Downloads().DownloadAll(); });
    }

    bool runJob(const std::function<bool()> &command) { return m_f->runJob(command); }
    bool trigger(QAction *action)
    {
        return runJob([action] {
            if (!action->isEnabled())
                return false;
            action->trigger();
            return true;
        });
    }
    void selectRows(const QStringList &aids)
    {
        QItemSelectionModel *selection = mainFrame()->listView()->selectionModel();
        selection->clearSelection();
        for (const QString &aid : aids) {
            const QModelIndex i = mainFrame()->listView()->model()->index(mainList()->findRow(BidColumn::Aid, aid), 0);
            selection->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    void post(const QString &aid, const QString &writer)
    {
        const QJsonObject o{{QStringLiteral("aid"), aid}, {QStringLiteral("writer"), writer},
                            {QStringLiteral("subject"), QStringLiteral("その他")},
                            {QStringLiteral("text"), QStringLiteral("追伸")}};
        int status = 0;
        m_f->site().request("POST", "/__double/navi", QJsonDocument(o).toJson(), &status);
        QCOMPARE(status, 200);
    }

private slots:
    void initTestCase() { PasswordStore::UseRunOnly(); }
    void cleanup() { m_f.reset(); }

    void firstAndLaterDownloads()
    {
        QVERIFY(openWithDeals(site(fiveDeals(true))));
        QCOMPARE(mainList()->rowCount(), 5);
        MainActions &a = w().Actions();

        // Without a selected row the selected-rows download says so.
        m_f->clearMessages();
        mainFrame()->listView()->selectionModel()->clearSelection();
        a.ActionNaviDownloadSelect->trigger();
        QCOMPARE(m_f->messages(), QStringList{QStringLiteral("行を選択してください")});
        QVERIFY(!jobs().Busy());

        // Every shown deal: a line per deal with new received messages, the
        // ones that could not be read named, the counts "T(R)", and how many
        // failed at the end.
        m_f->clearMessages();
        QVERIFY(trigger(a.ActionNaviDownloadShow));
        const QString procedure = QStringLiteral("n4：メッセージ取得時に正しい手順でアクセスされていません。というエラーが発生しました。"
                                                 "ブラウザでアクセスして確認してください。");
        const QString noList = QStringLiteral("n3：取引ナビのページを読み取れませんでした。ページが想定した内容ではありませんでした"
                                              "（サイトが変わった可能性があります）。ブラウザでサイトを確認してください。");
        QCOMPARE(m_f->messages(), (QStringList{QStringLiteral("ナビ情報ダウンロード開始…"),
                                               QStringLiteral("n1：") + titleOf(QStringLiteral("n1")) + QStringLiteral("：新着2件"),
                                               noList,
                                               procedure,
                                               QStringLiteral("n5：") + titleOf(QStringLiteral("n5")) + QStringLiteral("：新着2件"),
                                               QStringLiteral("ナビ情報をダウンロード終了（2件の取引ナビを取得できませんでした）")}));
        QCOMPARE(countOf(QStringLiteral("n1")), QStringLiteral("5(2)"));
        QCOMPARE(countOf(QStringLiteral("n2")), QString());
        QCOMPARE(countOf(QStringLiteral("n3")), QString());
        QCOMPARE(countOf(QStringLiteral("n4")), QString());
        QCOMPARE(countOf(QStringLiteral("n5")), QStringLiteral("2(2)"));
        QCOMPARE(storedMessages(QStringLiteral("n4")), 0);   // none of a failed deal

        // The failing page answers again; three messages are posted on n1
        // (one by the seller); n5 has a number stored twice.
        QVERIFY(m_f->site().setFixture(site(fiveDeals(false))));
        post(QStringLiteral("n1"), QStringLiteral("seller_a"));
        post(QStringLiteral("n1"), Buyer);
        post(QStringLiteral("n1"), Buyer);
        QSqlQuery twice = Db::CreateQuery(QStringLiteral(
            "INSERT INTO T_Navi(Aid,WriteId,[Number],RecFlg,FolderID,LoginId,DisplayId) VALUES('n5','Seller_E',1,1,'000',:l,'Seller_E')"));
        twice.bindValue(QStringLiteral(":l"), Buyer);
        Db::Exec(twice);

        m_f->clearMessages();
        selectRows({QStringLiteral("n1"), QStringLiteral("n4"), QStringLiteral("n5")});
        QVERIFY(trigger(a.ActionNaviDownloadSelect));
        QCOMPARE(m_f->messages(),
                 (QStringList{QStringLiteral("ナビ情報ダウンロード開始…"),
                              QStringLiteral("n1：") + titleOf(QStringLiteral("n1")) + QStringLiteral("：新着1件"),
                              QStringLiteral("n4：") + titleOf(QStringLiteral("n4")) + QStringLiteral("：新着2件"),
                              QStringLiteral("n5：") + titleOf(QStringLiteral("n5")) + QStringLiteral(" ナビNo重複 重複していた1件を削除しました(Seller_E)"),
                              QStringLiteral("ナビ情報をダウンロード終了")}));
        QCOMPARE(countOf(QStringLiteral("n1")), QStringLiteral("8(3)"));
        QCOMPARE(countOf(QStringLiteral("n4")), QStringLiteral("3(2)"));
        QCOMPARE(countOf(QStringLiteral("n5")), QStringLiteral("2(2)"));
        QCOMPARE(storedMessages(QStringLiteral("n1")), 8);
        QCOMPARE(storedMessages(QStringLiteral("n4")), 3);
        QCOMPARE(storedMessages(QStringLiteral("n5")), 2);

        // The navi tab files them: seven unopened received messages.
        w().Widgets().PageControlMain->setCurrentWidget(w().Widgets().TabSheetNavi);
        NaviPanelController &navi = w().NaviPanel();
        QCOMPARE(navi.folders()->unopenedCount(QStringLiteral("000")), 7);
        QCOMPARE(navi.folders()->unopenedCount(QStringLiteral("001")), 0);
        QCOMPARE(w().StatusText(1), QStringLiteral("件数：7（未開封：7）"));
    }

    void stopKeepsTheDealsFinishedBeforeIt()
    {
        QJsonArray won;
        for (int k = 0; k < 30; ++k)
            won.append(deal(QStringLiteral("s%1").arg(k, 2, 10, QLatin1Char('0')), QStringLiteral("seller_s"), {false, true, false}));
        QVERIFY(openWithDeals(site(won, 60)));
        QCOMPARE(mainList()->rowCount(), 30);
        m_f->clearMessages();
        QString asked;
        jobs().Ask = [&](const QString &question) {
            asked = question;
            return true;
        };
        QPointer<JobWorker> stopped;
        QVERIFY(runJob([&] {
            w().Actions().ActionNaviDownloadShow->trigger();
            QProgressBar *bar = w().Widgets().ProgressBar;
            if (!QTest::qWaitFor([&] { return jobs().Worker() && bar->maximum() == 30 && bar->value() >= 3; }, 30000))
                return false;
            stopped = jobs().Worker();
            w().Actions().MainMenuDataDownloadQuit->trigger();
            return true;
        }));
        QCOMPARE(asked, QStringLiteral("取引ナビダウンロードを中止しますか？"));
        QCOMPARE(m_f->messages().first(), QStringLiteral("ナビ情報ダウンロード開始…"));
        QCOMPARE(m_f->messages().last(), QStringLiteral("ナビ情報ダウンロードを中止しました"));

        // The deals of the list down to some point have all their messages,
        // the rest none; the counts show the same.
        // Nothing of the stopped worker arrives later: it is deleted once it
        // has ended and everything it sent is delivered.
        QTRY_VERIFY_WITH_TIMEOUT(stopped.isNull(), 30000);
        int finished = 0;
        while (finished < 30 && storedMessages(mainList()->row(finished).sub[BidColumn::Aid]) == 3)
            ++finished;
        QVERIFY2(finished >= 3 && finished < 30, qPrintable(QString::number(finished)));
        for (int row = 0; row < 30; ++row) {
            const QString aid = mainList()->row(row).sub[BidColumn::Aid];
            QCOMPARE(storedMessages(aid), row < finished ? 3 : 0);
            QCOMPARE(countOf(aid), row < finished ? QStringLiteral("3(2)") : QString());
        }
        QCOMPARE(m_f->messages().size(), finished + 2);
        QVERIFY(!jobs().Busy());
        QVERIFY(w().Actions().ActionNaviDownloadShow->isEnabled());
    }

    // Stored messages keep their folder and opened state whatever the
    // contact page shows, copies of a number stored twice are merged only
    // after a complete read, and a page that fails or is cut changes
    // nothing. Then a failing page, then the whole page: 1 to 4 are there,
    // each once, as the user left them.
    void storedMessagesSurviveWhatThePageShows_data()
    {
        QTest::addColumn<QList<int>>("listed");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("cut");
        QTest::newRow("page lists fewer") << QList<int>{2, 3, 4} << QString() << false;
        QTest::newRow("the newest stored number is gone") << QList<int>{1, 2, 4} << QString() << false;
        QTest::newRow("the page fails") << QList<int>{1, 2, 3, 4} << QStringLiteral("serverError") << false;
        QTest::newRow("the page is cut") << QList<int>{1, 2, 3, 4} << QString() << true;
    }
    void storedMessagesSurviveWhatThePageShows()
    {
        QFETCH(QList<int>, listed);
        QFETCH(QString, fault);
        QFETCH(bool, cut);
        const QString aid = QStringLiteral("d1");
        auto siteListing = [&](const QList<int> &numbers) {
            QJsonObject s = site({numberedDeal(aid, numbers)});
            s.insert(QStringLiteral("encoding"), QStringLiteral("utf-8"));
            return s;
        };
        auto download = [&] {
            selectRows({aid});
            m_f->clearMessages();
            return trigger(w().Actions().ActionNaviDownloadSelect);
        };

        // 1 to 3 are stored; the user opens 1 and files 3; a copy of 1 is
        // left over from an older version.
        QVERIFY(openWithDeals(siteListing({1, 2, 3})));
        QVERIFY(download());
        NaviMessageTable table(Buyer);
        QVERIFY(table.SetOpened({{aid, 1}}, true).result.ok);
        QVERIFY(table.MoveToFolder({{aid, 3}}, QStringLiteral("000"), QStringLiteral("000-001")).result.ok);
        QSqlQuery copy = Db::CreateQuery(QStringLiteral(
            "INSERT INTO T_Navi(Aid,WriteId,[Number],RecFlg,UnsealingFlg,FolderID,LoginId,DisplayId)"
            " VALUES('d1','seller_d',1,1,0,'000',:l,'seller_d')"));
        copy.bindValue(QStringLiteral(":l"), Buyer);
        Db::Exec(copy);
        const QStringList before{QStringLiteral("1|000|1"), QStringLiteral("1|000|0"), QStringLiteral("2|001|0"),
                                 QStringLiteral("3|000-001|0")};
        QCOMPARE(naviRows(aid), before);
        const QStringList whole{QStringLiteral("1|000|1"), QStringLiteral("2|001|0"), QStringLiteral("3|000-001|0"),
                                QStringLiteral("4|000|0")};

        // The page of this row.
        QJsonObject variant = siteListing(listed);
        if (!fault.isEmpty())
            variant.insert(QStringLiteral("faults"), QJsonObject{{QStringLiteral("/jp/show/contact"), fault}});
        if (cut) {
            QVERIFY(m_f->site().setFixture(variant));
            int status = 0;
            QString page = QString::fromUtf8(m_f->site().request("GET", "/jp/show/contact?aID=d1", {}, &status));
            QCOMPARE(status, 200);
            const qsizetype link = page.indexOf(QStringLiteral("/show/contact_detail"));
            QVERIFY(link > 0);
            page.truncate(page.indexOf(QLatin1Char('\n'), link) + 1);
            variant.insert(QStringLiteral("pages"), QJsonObject{{QStringLiteral("/jp/show/contact"), page}});
        }
        QVERIFY(m_f->site().setFixture(variant));
        QVERIFY(download());
        const bool read = fault.isEmpty() && !cut;
        QCOMPARE(naviRows(aid), read ? whole : before);
        QCOMPARE(m_f->messages().last(), read ? QStringLiteral("ナビ情報をダウンロード終了")
                                              : QStringLiteral("ナビ情報をダウンロード終了（1件の取引ナビを取得できませんでした）"));

        // A failing page changes nothing.
        QJsonObject failing = siteListing({1, 2, 3, 4});
        failing.insert(QStringLiteral("faults"), QJsonObject{{QStringLiteral("/jp/show/contact"), QStringLiteral("serverError")}});
        QVERIFY(m_f->site().setFixture(failing));
        QVERIFY(download());
        QCOMPARE(naviRows(aid), read ? whole : before);

        // The whole page: 1 to 4, each once, as the user left them.
        QVERIFY(m_f->site().setFixture(siteListing({1, 2, 3, 4})));
        QVERIFY(download());
        QCOMPARE(naviRows(aid), whole);
        QCOMPARE(countOf(aid), QStringLiteral("4(2)"));
    }

    // Each deal is stored, its line shown and its count written as soon as
    // it is finished, while the job still runs; logins are refused
    // meanwhile; what was stored stays when the window closes.
    void eachDealIsStoredAsItIsFinished()
    {
        QVERIFY(openWithDeals(thirtyDeals(20)));
        QCOMPARE(mainList()->rowCount(), 30);
        m_f->clearMessages();
        w().Actions().ActionNaviDownloadShow->trigger();
        const QString line = QStringLiteral("s02：") + titleOf(QStringLiteral("s02")) + QStringLiteral("：新着2件");
        QVERIFY(QTest::qWaitFor([&] { return m_f->messages().contains(line); }, 30000));
        QVERIFY(jobs().Busy());
        QCOMPARE(storedMessages(QStringLiteral("s02")), 3);
        QCOMPARE(countOf(QStringLiteral("s02")), QStringLiteral("3(2)"));
        // In list order, one line each.
        const QStringList lines = m_f->messages();
        QCOMPARE(lines.first(), QStringLiteral("ナビ情報ダウンロード開始…"));
        for (int k = 1; k < lines.size(); ++k)
            QCOMPARE(lines.at(k), QStringLiteral("s%1：").arg(k - 1, 2, 10, QLatin1Char('0'))
                                      + titleOf(QStringLiteral("s%1").arg(k - 1, 2, 10, QLatin1Char('0'))) + QStringLiteral("：新着2件"));

        QVERIFY(!w().Logins().Login(Buyer, QStringLiteral("pw"), {}));
        QCOMPARE(m_f->messages().last(), QStringLiteral("ダウンロード中です。ログインできません。"));
        QVERIFY(jobs().Busy());

        // The window closes with the last page unanswered.
        QVERIFY(QTest::qWaitFor([&] { return storedMessages(QStringLiteral("s28")) == 3; }, 30000));
        QVERIFY(jobs().Busy());
        m_f->window.reset();
        QString error;
        QVERIFY2(Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &error), qPrintable(error));
        for (int k = 0; k < 29; ++k)
            QCOMPARE(storedMessages(QStringLiteral("s%1").arg(k, 2, 10, QLatin1Char('0'))), 3);
        QCOMPARE(storedMessages(QStringLiteral("s29")), 0);
        Db::CloseMainDatabase();
    }

    // The site names another account while the download runs: the job stops
    // at once and stores nothing more.
    void anotherAccountStopsTheDownload_data()
    {
        QTest::addColumn<bool>("byStatusPage");
        QTest::newRow("a contact page names it") << false;
        QTest::newRow("a status page names it") << true;
    }
    void anotherAccountStopsTheDownload()
    {
        QFETCH(bool, byStatusPage);
        QJsonObject s = thirtyDeals(60);
        QJsonArray accounts = s.value(QStringLiteral("accounts")).toArray();
        accounts.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("buyer_2")},
                                    {QStringLiteral("password"), QStringLiteral("pw")}});
        s.insert(QStringLiteral("accounts"), accounts);
        QVERIFY(openWithDeals(s));
        m_f->clearMessages();
        QVERIFY(runJob([&] {
            w().Actions().ActionNaviDownloadShow->trigger();
            if (!QTest::qWaitFor([&] { return storedMessages(QStringLiteral("s00")) == 3; }, 30000) || !jobs().Busy())
                return false;
            QJsonObject other = s;
            if (byStatusPage) {
                other.insert(QStringLiteral("pages"),
                             QJsonObject{{QStringLiteral("/jp/show/mystatus"),
                                          QStringLiteral("<html><body><p>こんにちは、buyer_2 さん</p></body></html>")}});
            } else {
                other.insert(QStringLiteral("session"), QStringLiteral("buyer_2"));
            }
            if (!m_f->site().setFixture(other))
                return false;
            if (byStatusPage)
                w().Logins().RefreshLoginState();
            return true;
        }));
        const QStringList lines = m_f->messages();
        QVERIFY2(lines.contains(QStringLiteral("ログインIDがbuyer_1からbuyer_2に変わったため、ナビ情報ダウンロードを中止しました。"
                                               "これより後のナビ情報は保存しません。")),
                 qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(lines.last(), QStringLiteral("ナビ情報ダウンロードを中止しました"));

        // A beginning of the list is stored, whole; nothing after it, and
        // nothing under the other account.
        int stored = 0;
        while (stored < 30 && storedMessages(QStringLiteral("s%1").arg(stored, 2, 10, QLatin1Char('0'))) == 3)
            ++stored;
        QVERIFY2(stored >= 1 && stored < 29, qPrintable(QString::number(stored)));
        for (int k = stored; k < 30; ++k)
            QCOMPARE(storedMessages(QStringLiteral("s%1").arg(k, 2, 10, QLatin1Char('0'))), 0);
        QCOMPARE(lines.size(), stored + 3); // start, one per deal stored, the account, the end
        QSqlQuery other = Db::CreateQuery(QStringLiteral("SELECT COUNT(*) FROM T_Navi WHERE LoginId='buyer_2'"));
        Db::Exec(other);
        QVERIFY(other.next());
        QCOMPARE(other.value(0).toInt(), 0);
        QVERIFY(!jobs().Busy());
    }
};

QTEST_MAIN(TestNaviDownloadWindow)
#include "tst_navidownload.moc"
