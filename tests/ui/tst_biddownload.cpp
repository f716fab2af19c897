// The won-list download as the main window runs it, against the site double,
// each case in a data folder and window of its own: a refused start, full and
// new-only downloads merged into the lists and the database, failures that
// store nothing, the stop question answered both ways (also after the worker
// has finished), logins refused while a job runs, an account that changes
// under a running job, and the start-up batch.
#include "WindowFixture.h"
#include "core/BidListModel.h"
#include "jobs/JobWorker.h"
#include "site/PasswordStore.h"
#include "storage/Database.h"
#include "storage/LoginIdTable.h"
#include "ui/main/BidDownloadController.h"
#include "ui/main/EndTimeRefresher.h"
#include "ui/main/FrameBid.h"
#include "ui/main/JobHome.h"
#include "ui/main/LoginController.h"
#include "ui/main/MainActions.h"
#include "ui/main/MainToolBars.h"
#include "ui/main/MainWidgets.h"
#include "ui/main/Session.h"
#include "ui/main/TrayController.h"

#include <QAction>
#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace {

// The account every fixture logs in as, and a second account. storedRows counts rows per LoginId,
// so the tests can show that nothing was stored under the wrong one.
const QString Buyer = QStringLiteral("buyer_1");
const QString Other = QStringLiteral("buyer_2");

// Derives one won auction from n alone, so a test can rebuild any expected field. For example,
// n=118 gives aid d5000118, price "1,118" (118 % 1000 padded to three digits), end time 11月7日
// 22時58分 and seller_3. n=3 gets a title with single quotes, which fullDownloadFillsTheList reads
// back unchanged.
QJsonObject won(int n)
{
    return QJsonObject{
        { QStringLiteral("aid"), QStringLiteral("d%1").arg(5000000 + n) },
        { QStringLiteral("title"), n == 3 ? QStringLiteral("Tom's ジャズ LP 'Blue' 盤") : QStringLiteral("落札品 %1").arg(n) },
        { QStringLiteral("price"), QStringLiteral("1,%1").arg(n % 1000, 3, 10, QLatin1Char('0')) },
        { QStringLiteral("endTime"), QStringLiteral("%1月%2日 %3時%4分").arg(1 + n % 12).arg(1 + n % 28).arg(n % 24).arg(n % 60) },
        { QStringLiteral("seller"), QStringLiteral("seller_%1").arg(n % 5) } };
}

// Counts down from newest to oldest, so the list is newest first. If newest is below oldest, as in
// fixture(0, 1), the loop never runs and the list is empty. The default skip of -1 matches none of
// the non-negative numbers used here.
QJsonArray wonList(int newest, int oldest, int skip = -1)
{
    QJsonArray list;
    for (int n = newest; n >= oldest; --n)
        if (n != skip)
            list.append(won(n));
    return list;
}

// One site account. reconfirm is passed through to the site double; the refusal test sets it and
// expects the re-password message.
QJsonObject account(const QString &id, const QString &password, const QJsonArray &list, bool reconfirm = false)
{
    return QJsonObject{ { QStringLiteral("id"), id },
                        { QStringLiteral("password"), password },
                        { QStringLiteral("displayName"), QStringLiteral("表示名さん") },
                        { QStringLiteral("reconfirm"), reconfirm },
                        { QStringLiteral("won"), list } };
}

// Won auctions numbered from `newest` down to `oldest`, newest first, with
// buyer_1 logged in; buyer_2 has an auction of its own.
QJsonObject fixture(int newest, int oldest, bool reconfirm = false, int skip = -1)
{
    // "session" names the account the site reports as logged in. startupBatch removes it so that
    // nobody is logged in, and accountChanged switches it to buyer_2 mid-job.
    return QJsonObject{ { QStringLiteral("accounts"),
                          QJsonArray{ account(Buyer, QStringLiteral("secret1"), wonList(newest, oldest, skip), reconfirm),
                                      account(Other, QStringLiteral("secret2"), QJsonArray{ won(900) }) } },
                        { QStringLiteral("session"), Buyer } };
}

// Reads the aid back from won(n), so aid(50) is d5000050 without repeating the format here.
QString aid(int n)
{
    return won(n).value(QStringLiteral("aid")).toString();
}

// Counts every row of the login, including rows flagged as deleted. where is appended as raw SQL
// after the login condition, so it must begin with " AND". The result is -1 if the count query
// returns no row.
int storedRows(const QString &login = Buyer, const QString &where = QString())
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral("SELECT COUNT(*) FROM T_BidData WHERE LoginId=:l") + where);
    q.bindValue(QStringLiteral(":l"), login);
    Db::Exec(q);
    return q.next() ? q.value(0).toInt() : -1;
}

} // namespace

class TestBidDownloadWindow : public QObject
{
    Q_OBJECT
    std::unique_ptr<WindowFixture> m_f;

    // Dereferences the window, so it is only valid after openWith has succeeded in the current
    // case.
    TFormNavi &w() const { return *m_f->window; }
    BidDownloadController &downloads() const { return w().Downloads(); }
    JobHome &jobs() const { return w().Jobs(); }
    BidListModel *mainList() const { return w().Widgets().FrameBidMain->model(); }
    // findRow gives -1 for an aid that is not in the list, which fullDownloadKeepsMemo relies on
    // for the vanished auction.
    int mainRowOf(const QString &id) const { return mainList()->findRow(BidColumn::Aid, id); }
    QStringList messages() const { return m_f->messages(); }

    // Replaces, and so destroys, the previous case's fixture. ok() is checked first so that a
    // failed setup never opens a window.
    bool openWith(const QJsonObject &site)
    {
        m_f = std::make_unique<WindowFixture>(site);
        return m_f->ok() && m_f->open();
    }

    // Runs one command and waits until its job has ended.
    bool runJob(const std::function<bool()> &command)
    {
        // The spy exists before the command runs, so an end signalled synchronously inside the
        // command is still counted and the wait is skipped. Requiring !Busy() makes sure the job
        // home is really idle afterwards. If the command returns false, nothing is waited for.
        QSignalSpy ended(&jobs(), &JobHome::ended);
        if (!command())
            return false;
        return (!ended.isEmpty() || ended.wait(60000)) && !jobs().Busy();
    }

private slots:
    // Set once for the whole run, before any case opens a fixture.
    void initTestCase() { PasswordStore::UseRunOnly(); }
    void cleanup() { m_f.reset(); }

    void refusedWithoutLoginOrOnPasswordQuestion()
    {
        // No accounts means no login: the command is refused, yet runJob still sees the job end,
        // and no job kind is left set (0).
        QVERIFY(openWith(QJsonObject{ { QStringLiteral("accounts"), QJsonArray() } }));
        m_f->clearMessages();
        QVERIFY(runJob([&] { return downloads().DownloadAll(); }));
        QCOMPARE(messages(), QStringList{ QStringLiteral("ログインしていません。処理を中止します。") });
        QCOMPARE(int(jobs().Kind()), 0);

        m_f->clearMessages();
        // Now logged in, but the site asks for the password again: the new-only download stops
        // with nothing stored, and the download command is enabled again.
        QVERIFY(m_f->site().setFixture(fixture(5, 1, true)));
        QVERIFY(runJob([&] { return downloads().DownloadNew(); }));
        QCOMPARE(messages(), QStringList{ QStringLiteral("表示名さん：再パスワード要求がありました。処理を中止します。") });
        QCOMPARE(int(jobs().Kind()), 0);
        QCOMPARE(storedRows(), 0);
        QVERIFY(w().Actions().ActionBidDownload->isEnabled());
    }

    void failuresStoreNothing_data()
    {
        QTest::addColumn<QJsonObject>("site");
        QTest::addColumn<QStringList>("ending");
        // With 60 auctions a second page (apg=2) is requested. The "pages" entry replaces that
        // page with HTML that has no list, so the failure comes after page 1 was read, and still
        // nothing is stored.
        QJsonObject brokenPage2 = fixture(60, 1);
        brokenPage2.insert(QStringLiteral("pages"), QJsonObject{ { QStringLiteral("/jp/show/mystatus?alocale=0jp&select=won&apg=2"),
                                                                   QStringLiteral("<html>混雑しています</html>") } });
        QTest::newRow("second page without list")
            << brokenPage2
            << QStringList{ QStringLiteral("落札データダウンロードに失敗しました：ページが想定した内容ではありませんでした"
                                           "（サイトが変わった可能性があります）。ブラウザでサイトを確認してください。"),
                            QStringLiteral("次ページ取得失敗") };
        // fixture(0, 1) gives buyer_1 an empty won list.
        QTest::newRow("no won auctions") << fixture(0, 1) << QStringList{ QStringLiteral("ダウンロードするデータがありません") };
    }
    void failuresStoreNothing()
    {
        QFETCH(QJsonObject, site);
        QFETCH(QStringList, ending);
        QVERIFY(openWith(site));
        m_f->clearMessages();
        QVERIFY(runJob([&] { return downloads().DownloadAll(); }));
        // The expected messages are exactly the start line followed by the case's ending lines,
        // with nothing between and nothing after.
        QCOMPARE(messages(), QStringList{ QStringLiteral("落札情報ダウンロード開始…") } + ending);
        QCOMPARE(storedRows(), 0);
        QCOMPARE(mainList()->rowCount(), 0);
        QVERIFY(w().Actions().ActionBidDownload->isEnabled());
        QVERIFY(!w().Actions().MainMenuDataDownloadQuit->isEnabled());
        // An empty job leaves an empty bar, not a busy one.
        QVERIFY(w().Widgets().ProgressBar->maximum() > 0);
    }

    void stopConfirmedStoresNothing()
    {
        QJsonObject site = fixture(150, 1);
        // A 200 ms delay per page slows the 150-auction download down enough that the stop command
        // can be given while the worker runs.
        site.insert(QStringLiteral("latencyMs"), 200);
        QVERIFY(openWith(site));
        m_f->clearMessages();
        QString asked;
        // Replaces the question box: it keeps the text that was asked and answers yes.
        jobs().Ask = [&](const QString &q) {
            asked = q;
            return true;
        };
        // QPointer turns null when the worker object is deleted, which the check after the job
        // relies on.
        QPointer<JobWorker> dropped;
        QVERIFY(runJob([&] {
            // Stops only once a worker exists and the stop command is enabled. Otherwise the
            // command fails, and runJob returns false without waiting.
            if (!downloads().DownloadAll())
                return false;
            if (!QTest::qWaitFor([&] { return jobs().Worker() != nullptr; }, 20000))
                return false;
            if (!w().Actions().MainMenuDataDownloadQuit->isEnabled())
                return false;
            dropped = jobs().Worker();
            w().Actions().MainMenuDataDownloadQuit->trigger();
            return true;
        }));
        QCOMPARE(asked, QStringLiteral("落札データダウンロードを中止しますか？"));
        QCOMPARE(messages(), (QStringList{ QStringLiteral("落札情報ダウンロード開始…"),
                                           QStringLiteral("落札者情報ダウンロードを中止しました") }));
        // The dropped worker never reports: nothing arrives later either (it
        // is deleted once it has ended and everything it sent is delivered).
        QTRY_VERIFY_WITH_TIMEOUT(dropped.isNull(), 30000);
        QCOMPARE(storedRows(), 0);
        QCOMPARE(mainList()->rowCount(), 0);
        // Still two messages after the worker is gone, so nothing reported late.
        QCOMPARE(messages().size(), 2);
    }

    // The worker ends while the stop question is open: Cancel lets the job
    // complete as if nothing happened; OK still stores nothing.
    void workerEndingWhileTheStopQuestionIsOpen_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("cancel") << false;
        QTest::newRow("ok") << true;
    }
    void workerEndingWhileTheStopQuestionIsOpen()
    {
        QFETCH(bool, confirm);
        QVERIFY(openWith(fixture(120, 1)));
        m_f->clearMessages();
        // The question is answered only after the posted events for jobs() are delivered, so the
        // worker's end is handled while the question is still open.
        jobs().Ask = [&](const QString &) -> bool {
            // The worker's end, already sent, is announced meanwhile.
            QCoreApplication::sendPostedEvents(&jobs());
            return confirm;
        };
        QVERIFY(runJob([&] {
            if (!downloads().DownloadAll() || !QTest::qWaitFor([&] { return jobs().Worker() != nullptr; }, 20000))
                return false;
            // The worker has ended, but its end has not been announced yet.
            if (!jobs().Worker()->wait(30000))
                return false;
            // Stop opens the question through Ask, the lambda above.
            jobs().Stop();
            return true;
        }));
        // Confirming discards the finished worker's result; cancelling lets all 120 rows through
        // as a normal end.
        if (confirm) {
            QCOMPARE(messages().last(), QStringLiteral("落札者情報ダウンロードを中止しました"));
            QCOMPARE(storedRows(), 0);
        } else {
            QCOMPARE(messages().last(), QStringLiteral("落札データダウンロード終了(新着：120件)"));
            QCOMPARE(storedRows(), 120);
            QCOMPARE(mainList()->rowCount(), 120);
        }
    }

    void fullDownloadFillsTheList()
    {
        QVERIFY(openWith(fixture(120, 1)));
        m_f->clearMessages();
        QVERIFY(runJob([&] { return downloads().DownloadAll(); }));
        QCOMPARE(messages(), (QStringList{ QStringLiteral("落札情報ダウンロード開始…"),
                                           QStringLiteral("落札データダウンロード終了(新着：120件)") }));
        QCOMPARE(storedRows(), 120);
        QCOMPARE(mainList()->rowCount(), 120);
        // Captions count from the newest auction: with 120 down to 1, aid(118) is third.
        const int r = mainRowOf(aid(118));
        QVERIFY(r >= 0);
        QCOMPARE(mainList()->row(r).caption, QStringLiteral("3"));
        QCOMPARE(mainList()->row(mainRowOf(aid(3))).sub[BidColumn::Title], QStringLiteral("Tom's ジャズ LP 'Blue' 盤"));
        // The price is checked with its thousands comma removed, because won(118) sends "1,118".
        QCOMPARE(QString(mainList()->row(r).sub[BidColumn::Price]).remove(QLatin1Char(',')), QStringLiteral("1118"));
        QCOMPARE(w().Widgets().ProgressBar->value(), w().Widgets().ProgressBar->maximum());
        // The status shows 120 rows and 0 in brackets.
        QCOMPARE(w().StatusText(1), QStringLiteral("120件(0件)"));
        QVERIFY(!w().Actions().MainMenuDataDownloadQuit->isEnabled());
    }

    void newOnlyStopsAtTheNewestStored()
    {
        QVERIFY(openWith(fixture(120, 1)));
        // The first full download stores auctions 120 to 1.
        QVERIFY(runJob([&] { return downloads().DownloadAll(); }));
        // Three auctions were won since; the newest stored one is number 120.
        QVERIFY(m_f->site().setFixture(fixture(123, 1)));
        m_f->clearMessages();
        QVERIFY(runJob([&] { return downloads().DownloadNew(); }));
        QCOMPARE(messages(), (QStringList{ QStringLiteral("新規落札情報ダウンロード開始…"),
                                           QStringLiteral("落札データダウンロード終了(新着：3件)") }));
        QCOMPARE(storedRows(), 123);
        QCOMPARE(mainList()->rowCount(), 123);
        // After the merge the captions run over all 123 rows: 123 is 1, 120 is 4, and 1 is 123.
        QCOMPARE(mainList()->row(mainRowOf(aid(123))).caption, QStringLiteral("1"));
        QCOMPARE(mainList()->row(mainRowOf(aid(120))).caption, QStringLiteral("4"));
        QCOMPARE(mainList()->row(mainRowOf(aid(1))).caption, QStringLiteral("123"));

        // Nothing new: nothing changes.
        m_f->clearMessages();
        QVERIFY(runJob([&] { return downloads().DownloadNew(); }));
        // With nothing new, the end message carries no count.
        QCOMPARE(messages().last(), QStringLiteral("落札データダウンロード終了"));
        QCOMPARE(storedRows(), 123);
    }

    void fullDownloadKeepsMemoAndDropsVanishedAuctions()
    {
        QVERIFY(openWith(fixture(123, 1)));
        QVERIFY(runJob([&] { return downloads().DownloadAll(); }));
        // The user's memo and flag on a stored auction.
        QSqlQuery q = Db::CreateQuery(QStringLiteral(
            "UPDATE T_BidData SET Remarks='梱包丁寧', PaymentFlg='●' WHERE LoginId=:l AND Aid=:a"));
        q.bindValue(QStringLiteral(":l"), Buyer);
        q.bindValue(QStringLiteral(":a"), aid(50));
        Db::Exec(q);

        // Auction 10 is no longer listed.
        QVERIFY(m_f->site().setFixture(fixture(123, 1, false, 10)));
        m_f->clearMessages();
        QVERIFY(runJob([&] { return downloads().DownloadAll(); }));
        QCOMPARE(messages().last(), QStringLiteral("落札データダウンロード終了"));
        // The vanished row stays in the table, with DeleteFlg set, so the count is still 123.
        QCOMPARE(storedRows(), 123);
        QCOMPARE(storedRows(Buyer, QStringLiteral(" AND DeleteFlg<>0")), 1);
        QCOMPARE(mainRowOf(aid(10)), -1);
        QCOMPARE(mainList()->rowCount(), 122);
        // The list now has 123 down to 11 (113 rows), so auction 9 is 114th.
        QCOMPARE(mainList()->row(mainRowOf(aid(9))).caption, QStringLiteral("114"));

        QSqlQuery check = Db::CreateQuery(QStringLiteral(
            "SELECT Remarks, PaymentFlg, [Index], DeleteFlg FROM T_BidData WHERE LoginId=:l AND Aid=:a"));
        check.bindValue(QStringLiteral(":l"), Buyer);
        check.bindValue(QStringLiteral(":a"), aid(50));
        Db::Exec(check);
        QVERIFY(check.next());
        QCOMPARE(check.value(0).toString(), QStringLiteral("梱包丁寧"));
        QCOMPARE(check.value(1).toString(), QStringLiteral("●"));
        // Index is the position in the new list. Auction 50 is 123 - 50 + 1 = 74th, because the
        // skipped auction 10 comes after it.
        QCOMPARE(check.value(2).toInt(), 123 - 50 + 1);
        QVERIFY(!check.value(3).toBool());
    }

    // While a job runs no login of any entry point starts: the login button,
    // its menu, the browser login and the tray. Nothing is sent to the
    // login server and the job's account stays logged in.
    void loginsRefusedWhileAJobRuns()
    {
        QJsonObject site = fixture(150, 1);
        // A 150 ms delay keeps the job running while every login entry point below is tried.
        site.insert(QStringLiteral("latencyMs"), 150);
        QVERIFY(openWith(site));
        // With buyer_2's password registered, every login attempt below has what it needs.
        w().SessionState().RegisteredLogins.insert(Other, QStringLiteral("secret2"));
        m_f->site().reset();
        QVERIFY(downloads().DownloadAll());
        QVERIFY(QTest::qWaitFor([&] { return jobs().Worker() != nullptr; }, 20000));

        QVERIFY(!w().Bars().ToolButtonLogin->isEnabled());
        QVERIFY(!w().Bars().ToolButtonLoginWeb->isEnabled());
        w().Bars().ComboBoxLoginId->setEditText(Other);
        w().Bars().EditLoginPassword->setText(QStringLiteral("secret2"));
        // Four entry points: the button, the popup menu, the tray and login by hand. Each one must
        // refuse while the job runs.
        w().ToolButtonLoginClick();
        w().executePopupMenuLogin(Other);
        w().Tray().TrayLogin(Other);
        w().Logins().LoginByHand(&w());
        QVERIFY(!w().SessionState().LoginInProgress());
        QVERIFY(messages().contains(QStringLiteral("ダウンロード中です。ログインできません。")));

        QSignalSpy ended(&jobs(), &JobHome::ended);
        QVERIFY(ended.wait(60000));
        // Every request recorded by the site double is checked, and none went to a login path.
        for (const QJsonValue &p : m_f->site().posts())
            QVERIFY(!p.toObject().value(QStringLiteral("path")).toString().startsWith(QStringLiteral("/config/login")));
        QCOMPARE(storedRows(), 150);
        QCOMPARE(storedRows(Other), 0);
        QCOMPARE(w().SessionState().CurrentLoginId(), Buyer);
    }

    // The site session changes to another account while the worker reads
    // the list: what it read is not stored, under either account, and the
    // user is told.
    void accountChangedUnderARunningJobStoresNothing()
    {
        QJsonObject site = fixture(150, 1);
        site.insert(QStringLiteral("latencyMs"), 150);
        QVERIFY(openWith(site));
        m_f->clearMessages();
        QSignalSpy ended(&jobs(), &JobHome::ended);
        QVERIFY(downloads().DownloadAll());
        QVERIFY(QTest::qWaitFor([&] { return jobs().Worker() != nullptr; }, 20000));
        // A copy of the running fixture that differs only in the session, so the site reports
        // buyer_2 from now on.
        QJsonObject other = site;
        other.insert(QStringLiteral("session"), Other);
        QVERIFY(m_f->site().setFixture(other));
        QVERIFY(ended.wait(60000));
        QCOMPARE(storedRows(Buyer), 0);
        QCOMPARE(storedRows(Other), 0);
        // Exactly one "will not store" message: the refusal is told once.
        QVERIFY2(messages().filter(QStringLiteral("保存しません")).size() == 1, qPrintable(messages().join(u'|')));
        // No empty detail line after the failure.
        QCOMPARE(messages().last(), QStringLiteral("落札データダウンロードに失敗しました"));
        // The window shows the account the site now reports.
        QTRY_COMPARE(w().SessionState().CurrentLoginId(), Other);
    }

    // An end-time question that ends during a login leaves the download
    // commands off: the rule, not the timer, decides.
    void endTimeTickKeepsDownloadsOffDuringALogin()
    {
        QVERIFY(openWith(fixture(3, 1)));
        QVERIFY(runJob([&] { return downloads().DownloadAll(); }));
        TFrameBid *frame = w().Widgets().FrameBidMain;
        // Gives one stored row a missing end time, so the timer tick has an end-time question to
        // run.
        frame->appendMissingEndTime(aid(2));
        // The source returns a fixed end time without asking the site.
        w().EndTimes().setEndTimeSource([](const QString &) { return QStringLiteral("01月02日 03時04分"); });
        w().SessionState().SetLoginInProgress(true);
        QVERIFY(!w().Actions().ActionBidDownload->isEnabled());
        // busyChanged fires when the tick's question starts and again when it ends, hence two
        // signals.
        QSignalSpy busy(&w().EndTimes(), &TEndTimeRefresher::busyChanged);
        w().EndTimes().TimerEndDateTimeTimer();
        QTRY_COMPARE(busy.size(), 2);
        // Downloads stay off after the tick because a login is still in progress.
        QVERIFY(!w().Actions().ActionBidDownload->isEnabled());
        QVERIFY(!w().Bars().ToolButtonLogin->isEnabled());
        w().SessionState().SetLoginInProgress(false);
        QVERIFY(w().Actions().ActionBidDownload->isEnabled());
    }

    // Two registered logins, the second with a wrong password; the batch runs
    // at every start (-1) and buyer_1 has won one more auction since.
    void startupBatchDownloadsForEveryRegisteredLogin()
    {
        QJsonObject site = fixture(124, 1);
        // No session, so the batch has to log in to each registered account itself.
        site.remove(QStringLiteral("session"));
        m_f = std::make_unique<WindowFixture>(site);
        QVERIFY(m_f->ok());
        QString error;
        // Registers the login IDs in the database before the window opens it. The database is
        // closed again so the window can open it normally.
        QVERIFY2(Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &error), qPrintable(error));
        LoginIdTable::Register(Buyer, true);
        LoginIdTable::Register(Other, false);
        Db::CloseMainDatabase();
        PasswordStore::Write(Buyer, QStringLiteral("secret1"));
        // buyer_2's password is wrong, so its login fails and nothing is downloaded for it.
        PasswordStore::Write(Other, QStringLiteral("wrong"));
        IniFile ini;
        ini.WriteBool(QStringLiteral("Setting"), QStringLiteral("LoginRegistBidDownloadNow"), true);
        ini.WriteInteger(QStringLiteral("Setting"), QStringLiteral("LoginRegistBidDownloadNowLimit"), -1);
        // The counter starts at 5; the check at the end expects 6 after this one start.
        ini.WriteInteger(QStringLiteral("Setting"), QStringLiteral("LoginRegistBidDownloadNowLimitCount"), 5);
        // The checks below read the messages right after open, relying on the batch having ended
        // by then.
        QVERIFY(m_f->open());

        const QStringList m = messages();
        QCOMPARE(m.first(), QStringLiteral("登録ログインID新規落札データダウンロード開始…"));
        QVERIFY2(m.contains(QStringLiteral("buyer_1でログインしました")), qPrintable(m.join(u'|')));
        QVERIFY(m.contains(QStringLiteral("新規落札情報ダウンロード開始…")));
        QVERIFY(m.contains(QStringLiteral("落札データダウンロード終了(新着：124件)")));
        QVERIFY(m.contains(QStringLiteral("buyer_2ログインに失敗しました")));
        QCOMPARE(m.last(), QStringLiteral("登録ログインID新規落札データダウンロード終了"));
        QCOMPARE(storedRows(), 124);
        QCOMPARE(storedRows(Other), 0);
        QVERIFY(!w().SessionState().BatchLoginRunning());
        // With the batch over, the tab bar is enabled again.
        QVERIFY(w().Widgets().PageControlMain->tabBar()->isEnabled());
        // One batch run raises the counter by exactly one, from 5 to 6.
        QCOMPARE(IniFile().ReadInteger(QStringLiteral("Setting"), QStringLiteral("LoginRegistBidDownloadNowLimitCount"), 0), 6);
    }
};

QTEST_MAIN(TestBidDownloadWindow)
#include "tst_biddownload.moc"
