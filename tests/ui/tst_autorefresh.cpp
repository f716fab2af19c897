// The background refresh against the site double, with a stand-in for the
// desktop's notification service on the test's session bus: turns over two
// registered logins that store each account's data under that account only
// and leave the window on its own account, one notice per turn with the
// count of the seller's new messages (not the user's own), the notice's
// action, no turn while a manual job or a login runs, the stop command that
// ends a turn at once, and a failing site that pauses the login after three
// turns until a download succeeds again.
#include "FakeNotifications.h"
#include "WindowFixture.h"
#include "core/BidColumns.h"
#include "core/BidListModel.h"
#include "site/PasswordStore.h"
#include "storage/Database.h"
#include "storage/LoginIdTable.h"
#include "ui/main/BidDownloadController.h"
#include "ui/main/DesktopNotifier.h"
#include "ui/main/FrameBid.h"
#include "ui/main/JobHome.h"
#include "ui/main/MainActions.h"
#include "ui/main/MainWidgets.h"
#include "ui/main/RefreshScheduler.h"
#include "ui/main/Session.h"
#include "ui/main/TrayController.h"
#include "ui/windows/FormSetting.h"

#include <QAction>
#include <QJsonArray>
#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSystemTrayIcon>
#include <QTabWidget>

namespace {

const QString Buyer = QStringLiteral("buyer_1");
const QString Other = QStringLiteral("buyer_2");
const QString WonListTarget = QStringLiteral("/jp/show/mystatus?alocale=0jp&select=won&apg=1");

// A won deal with messages, oldest first: the seller's, or the buyer's where
// `sent` says so.
QJsonObject deal(const QString &aid, const QString &seller, const QList<bool> &sent)
{
    QJsonArray navi;
    for (int k = 0; k < sent.size(); ++k)
        navi.append(QJsonObject{{QStringLiteral("body"), QStringLiteral("%1 のメッセージ %2").arg(aid).arg(k + 1)},
                                {QStringLiteral("sent"), sent.at(k)}});
    return QJsonObject{{QStringLiteral("aid"), aid},
                       {QStringLiteral("title"), QStringLiteral("落札品 ") + aid},
                       {QStringLiteral("price"), QStringLiteral("1,500")},
                       {QStringLiteral("endTime"), QStringLiteral("3月4日 21時0分")},
                       {QStringLiteral("seller"), seller},
                       {QStringLiteral("navi"), navi}};
}

// buyer_1 (the session's account at start) won a1 and a2; buyer_2 won b1,
// and b0 too when `otherWonMore`.
QJsonObject twoAccounts(bool otherWonMore = false)
{
    QJsonArray otherWon;
    if (otherWonMore)
        otherWon.append(deal(QStringLiteral("b0"), QStringLiteral("seller_d"), {}));
    otherWon.append(deal(QStringLiteral("b1"), QStringLiteral("seller_c"), {false, true}));
    const QJsonObject buyer{{QStringLiteral("id"), Buyer},
                            {QStringLiteral("password"), QStringLiteral("pw1")},
                            {QStringLiteral("won"), QJsonArray{deal(QStringLiteral("a1"), QStringLiteral("seller_a"), {false, true, false}),
                                                               deal(QStringLiteral("a2"), QStringLiteral("seller_b"), {false})}}};
    const QJsonObject other{{QStringLiteral("id"), Other},
                            {QStringLiteral("password"), QStringLiteral("pw2")},
                            {QStringLiteral("won"), otherWon}};
    return QJsonObject{{QStringLiteral("accounts"), QJsonArray{buyer, other}}, {QStringLiteral("session"), Buyer}};
}

int stored(const QString &sql, const QString &login, const QString &aid = QString())
{
    QSqlQuery q = Db::CreateQuery(sql);
    q.bindValue(QStringLiteral(":l"), login);
    if (!aid.isEmpty())
        q.bindValue(QStringLiteral(":a"), aid);
    Db::Exec(q);
    return q.next() ? q.value(0).toInt() : -1;
}

int storedMessages(const QString &login, const QString &aid)
{
    return stored(QStringLiteral("SELECT COUNT(*) FROM T_Navi WHERE LoginId=:l AND Aid=:a"), login, aid);
}

int storedAuctions(const QString &login)
{
    return stored(QStringLiteral("SELECT COUNT(*) FROM T_BidData WHERE LoginId=:l"), login);
}

// Requests of the site's log from position `from` on whose target contains `part`.
int requestsTo(const QJsonArray &log, int from, const QString &part)
{
    int n = 0;
    for (int k = from; k < log.size(); ++k)
        if (log.at(k).toObject().value(QStringLiteral("target")).toString().contains(part))
            ++n;
    return n;
}

} // namespace

class TestAutoRefresh : public QObject
{
    Q_OBJECT
    std::unique_ptr<WindowFixture> m_f;
    FakeNotifications m_desktop;

    TFormNavi &w() const { return *m_f->window; }
    RefreshScheduler &refresh() const { return w().Refresh(); }
    JobHome &jobs() const { return w().Jobs(); }
    QStringList messages() const { return m_f->messages(); }

    // The window on the double with the logins registered (the first is the
    // main one) and the background refresh switched on; turns come only when
    // the test says so, and go on after each login at once.
    bool openWith(const QJsonObject &site, const QList<QPair<QString, QString>> &logins)
    {
        m_f = std::make_unique<WindowFixture>(site);
        if (!m_f->ok())
            return false;
        QString error;
        if (!Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &error))
            return false;
        for (int k = 0; k < logins.size(); ++k)
            LoginIdTable::Register(logins.at(k).first, k == 0);
        Db::CloseMainDatabase();
        for (const auto &login : logins)
            PasswordStore::Write(login.first, login.second);
        IniFile().WriteBool(QStringLiteral("Setting"), QStringLiteral("AutoRefresh"), true);
        if (!m_f->open())
            return false;
        refresh().SettleMs = 0;
        jobs().Ask = [](const QString &question) {
            qWarning("unexpected question: %s", qPrintable(question));
            return false;
        };
        return refresh().Timer()->isActive() && !refresh().Running();
    }

    bool turn()
    {
        QSignalSpy finished(&refresh(), &RefreshScheduler::turnFinished);
        refresh().Tick();
        return refresh().Running() && finished.wait(120000) && !refresh().Running();
    }

    void post(const QString &aid, const QString &writer)
    {
        QVERIFY(m_f->site().addNaviMessage(aid, writer, QStringLiteral("お知らせ")));
    }

    // The window still shows buyer_1, its lists only buyer_1's auctions.
    void windowShowsBuyer()
    {
        QCOMPARE(w().SessionState().CurrentLoginId(), Buyer);
        QCOMPARE(w().SessionState().SiteLoginId(), Buyer);
        QCOMPARE(w().StatusText(5), QStringLiteral("ログインID：") + Buyer);
        QVERIFY(m_f->waitForLists());
        const BidListModel *list = w().Widgets().FrameBidMain->model();
        QVERIFY(list->rowCount() > 0);
        for (int r = 0; r < list->rowCount(); ++r)
            QVERIFY2(list->row(r).sub[BidColumn::Aid].startsWith(QLatin1Char('a')),
                     qPrintable(list->row(r).sub[BidColumn::Aid]));
    }

private slots:
    void initTestCase()
    {
        PasswordStore::UseRunOnly();
        QVERIFY2(m_desktop.Register(), "the notification stand-in needs the session bus ./test makes");
    }
    void cleanup()
    {
        m_f.reset();
        m_desktop.calls.clear();
    }

    // Turns come by themselves at a short interval: the first stores what
    // both accounts have; the second brings three of the sellers' messages,
    // the buyer's own one and a new auction, and tells the desktop once.
    void twoTurnsOverTwoLoginsNotifyOnce()
    {
        QVERIFY(openWith(twoAccounts(), {{Buyer, QStringLiteral("pw1")}, {Other, QStringLiteral("pw2")}}));
        int turns = 0;
        int logBeforeSecond = 0;
        connect(&refresh(), &RefreshScheduler::turnFinished, this, [&] {
            if (++turns == 1) {
                // a2 is marked ended: its navi is no longer read.
                QSqlQuery ended = Db::CreateQuery(QStringLiteral("UPDATE T_BidData SET EndFlg='●' WHERE Aid='a2' AND LoginId=:l"));
                ended.bindValue(QStringLiteral(":l"), Buyer);
                Db::Exec(ended);
                QVERIFY(m_f->site().setFixture(twoAccounts(true)));
                post(QStringLiteral("a1"), QStringLiteral("seller_a"));
                post(QStringLiteral("a1"), QStringLiteral("seller_a"));
                post(QStringLiteral("a2"), QStringLiteral("seller_b"));
                post(QStringLiteral("b1"), QStringLiteral("seller_c"));
                post(QStringLiteral("b1"), Other);
                logBeforeSecond = int(m_f->site().log().size());
            } else if (turns == 2) {
                refresh().TestIntervalMs = 3600 * 1000;
                refresh().ApplySettings();
            }
        });
        QSignalSpy notices(&m_desktop, &FakeNotifications::notified);
        refresh().TestIntervalMs = 20;
        refresh().ApplySettings();
        QTRY_COMPARE_WITH_TIMEOUT(turns, 2, 240000);
        QVERIFY(!refresh().Running());

        // Each account's data under that account only.
        QCOMPARE(storedAuctions(Buyer), 2);
        QCOMPARE(storedAuctions(Other), 2);
        QCOMPARE(storedMessages(Buyer, QStringLiteral("a1")), 5);
        QCOMPARE(storedMessages(Buyer, QStringLiteral("a2")), 1);   // ended: not read again
        QCOMPARE(storedMessages(Other, QStringLiteral("b1")), 4);
        QCOMPARE(storedMessages(Buyer, QStringLiteral("b1")), 0);
        QCOMPARE(storedMessages(Other, QStringLiteral("a1")), 0);
        const QJsonArray log = m_f->site().log();
        QCOMPARE(requestsTo(log, logBeforeSecond, QStringLiteral("aID=a2")), 0);
        QVERIFY(requestsTo(log, logBeforeSecond, QStringLiteral("aID=a1")) > 0);
        QVERIFY(requestsTo(log, logBeforeSecond, QStringLiteral("aID=b0")) > 0);
        windowShowsBuyer();

        // One notice per turn; the second counts the sellers' three new
        // messages (not buyer_2's own) and the new auction.
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop.calls.size(), 2, 20000);
        QCOMPARE(m_desktop.calls.at(0).summary, QStringLiteral("新着メッセージ 4件：seller_a、seller_b、seller_c"));
        const FakeNotifications::Call second = m_desktop.calls.at(1);
        QCOMPARE(second.appName, QStringLiteral("Tessaly"));
        QCOMPARE(second.summary, QStringLiteral("新着メッセージ 3件：seller_a、seller_c"));
        QCOMPARE(second.body, QStringLiteral("新規落札 1件"));
        QVERIFY(second.actions.contains(QStringLiteral("default")));
        const QStringList m = messages();
        QCOMPARE(m.count(QStringLiteral("自動更新開始…")), 2);
        QCOMPARE(m.count(QStringLiteral("自動更新終了")), 2);
        QVERIFY(m.contains(QStringLiteral("a1：落札品 a1：新着2件")));
        QVERIFY(m.contains(QStringLiteral("b1：落札品 b1：新着1件")));

        // The tray counts the unopened received messages of both accounts:
        // a1 4, a2 1, b1 2.
        QCOMPARE(w().Tray().UnopenedCount(), 7);
        QVERIFY(w().Tray().Icon()->toolTip().contains(QStringLiteral("未開封メッセージ：7件")));

        // Its action (two deals) brings the window with the navi tab.
        w().Widgets().PageControlMain->setCurrentIndex(0);
        QSignalSpy activated(&w().Notifier(), &DesktopNotifier::activated);
        m_desktop.InvokeAction(second.id);
        QVERIFY(activated.wait(20000));
        QCOMPARE(w().Widgets().PageControlMain->currentWidget(), w().Widgets().TabSheetNavi);
        QVERIFY(w().isVisible());
        // Another program's notice is not ours.
        m_desktop.InvokeAction(second.id + 100);
        QVERIFY(!activated.wait(300));
    }

    // No turn while a manual job or a login runs; a turn stops at once by
    // the stop command, without a question, and nothing of it runs later.
    void waitsForOtherWorkAndStopsAtOnce()
    {
        QJsonObject site = twoAccounts();
        site.insert(QStringLiteral("hang"), QJsonArray{WonListTarget});
        QVERIFY(openWith(twoAccounts(), {{Buyer, QStringLiteral("pw1")}, {Other, QStringLiteral("pw2")}}));
        QSignalSpy deferred(&refresh(), &RefreshScheduler::turnDeferred);
        QSignalSpy started(&refresh(), &RefreshScheduler::turnStarted);

        QSignalSpy ended(&jobs(), &JobHome::ended);
        QVERIFY(w().Downloads().DownloadAll());
        refresh().Tick();
        QCOMPARE(deferred.size(), 1);
        QVERIFY(ended.wait(60000));
        w().SessionState().SetLoginInProgress(true);
        refresh().Tick();
        QCOMPARE(deferred.size(), 2);
        w().SessionState().SetLoginInProgress(false);
        QCOMPARE(started.size(), 0);

        // The won list hangs: the turn is stopped while its job reads it.
        QVERIFY(m_f->site().setFixture(site));
        const int logBefore = int(m_f->site().log().size());
        m_f->clearMessages();
        QSignalSpy finished(&refresh(), &RefreshScheduler::turnFinished);
        bool foundNothing = false;
        connect(&refresh(), &RefreshScheduler::turnFinished, this,
                [&](const RefreshFindings &found) { foundNothing = found.empty(); });
        refresh().Tick();
        QVERIFY(refresh().Running());
        // While it runs nothing else starts, and the stop command is there.
        QVERIFY(!w().Actions().ActionBidDownload->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(jobs().Worker() != nullptr, 60000);
        QVERIFY(!w().Downloads().DownloadAll());
        QAction *stop = w().Actions().MainMenuDataDownloadQuit;
        QVERIFY(stop->isEnabled());
        stop->trigger();
        QVERIFY(finished.wait(60000));
        QVERIFY(!refresh().Running());
        QVERIFY(!jobs().Busy());
        QVERIFY(!w().SessionState().BackgroundTurnRunning());
        const QStringList m = messages();
        QVERIFY2(m.contains(QStringLiteral("落札者情報ダウンロードを中止しました")), qPrintable(m.join(u'|')));
        QCOMPARE(m.last(), QStringLiteral("自動更新を中止しました"));
        // Nothing after the stop: no navi, no login of buyer_2, no failure.
        const QJsonArray log = m_f->site().log();
        QCOMPARE(requestsTo(log, logBefore, QStringLiteral("/jp/show/contact")), 0);
        QCOMPARE(requestsTo(log, logBefore, QStringLiteral("/config/login")), 0);
        QVERIFY(!refresh().Paused(Buyer));
        for (const QString &line : m)
            QVERIFY2(!line.contains(QStringLiteral("失敗")), qPrintable(line));
        windowShowsBuyer();
        QVERIFY(foundNothing);   // nothing to tell the desktop
        // The user's commands are theirs again.
        QVERIFY(w().Actions().ActionBidDownload->isEnabled());
    }

    // Closing the window during a turn drops it at once.
    void closingDuringATurnDropsIt()
    {
        QJsonObject site = twoAccounts();
        site.insert(QStringLiteral("hang"), QJsonArray{WonListTarget});
        QVERIFY(openWith(site, {{Buyer, QStringLiteral("pw1")}, {Other, QStringLiteral("pw2")}}));
        refresh().Tick();
        QTRY_VERIFY_WITH_TIMEOUT(jobs().Worker() != nullptr, 60000);
        const int logBefore = int(m_f->site().log().size());
        QSignalSpy closed(m_f->window.get(), &TFormNavi::closed);
        w().close();
        QCOMPARE(closed.size(), 1);
        QVERIFY(!jobs().Busy());
        m_f->window.reset();
        QCOMPARE(requestsTo(m_f->site().log(), logBefore, QStringLiteral("/config/login")), 0);
    }

    // The site fails for the only login: each turn says so, the third
    // pauses it (said once), later turns leave it alone, and a download that
    // succeeds resumes it.
    void failingSitePausesTheLoginUntilASuccess()
    {
        QJsonObject failing = twoAccounts();
        failing.insert(QStringLiteral("faults"), QJsonObject{{WonListTarget, QStringLiteral("serverError")}});
        QVERIFY(openWith(failing, {{Buyer, QStringLiteral("pw1")}}));
        m_f->clearMessages();
        for (int k = 1; k <= 3; ++k) {
            QVERIFY(turn());
            QVERIFY(refresh().Paused(Buyer) == (k == 3));
        }
        const QStringList m = messages();
        const QString again = QStringLiteral("自動更新：buyer_1 の更新に失敗しました（新規落札データをダウンロードできませんでした）。"
                                             "次の回にもう一度試します。");
        QCOMPARE(m.count(again), 2);
        int paused = 0;
        for (const QString &line : m)
            paused += line.startsWith(QStringLiteral("自動更新：buyer_1 の更新に3回続けて失敗したため、buyer_1 の自動更新を止めます"));
        QCOMPARE(paused, 1);

        // Paused: the next turn has nothing to visit.
        QSignalSpy started(&refresh(), &RefreshScheduler::turnStarted);
        const int logBefore = int(m_f->site().log().size());
        refresh().Tick();
        QVERIFY(!refresh().Running());
        QCOMPARE(started.size(), 0);
        QCOMPARE(int(m_f->site().log().size()), logBefore);
        // "今すぐ更新" of the tray visits it all the same.
        m_f->clearMessages();
        QSignalSpy finished(&refresh(), &RefreshScheduler::turnFinished);
        w().Tray().RefreshNowItem->trigger();
        QVERIFY(finished.wait(60000));
        QVERIFY(int(m_f->site().log().size()) > logBefore);
        QVERIFY(messages().contains(QStringLiteral("自動更新：buyer_1 の更新に失敗しました（新規落札データをダウンロードできませんでした）。")));
        QVERIFY(refresh().Paused(Buyer));

        // The site answers again; a manual download succeeds and resumes it.
        QVERIFY(m_f->site().setFixture(twoAccounts()));
        m_f->clearMessages();
        QVERIFY(m_f->runJob([&] { return w().Downloads().DownloadNew(); }));
        QVERIFY(messages().contains(QStringLiteral("自動更新：buyer_1 の自動更新を再開します。")));
        QVERIFY(!refresh().Paused(Buyer));
        m_f->clearMessages();
        QVERIFY(turn());
        for (const QString &line : messages())
            QVERIFY2(!line.contains(QStringLiteral("失敗")), qPrintable(line));
        QCOMPARE(storedMessages(Buyer, QStringLiteral("a1")), 3);
        // The first download of the deals' messages is news.
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop.calls.size(), 1, 20000);
        QCOMPARE(m_desktop.calls.first().summary, QStringLiteral("新着メッセージ 3件：seller_a、seller_b"));
    }

    // The settings page: off by default; switched on, the timer runs at the
    // chosen interval; switched off, it rests.
    void settingsPageSwitchesTheTimer()
    {
        m_f = std::make_unique<WindowFixture>(twoAccounts());
        QVERIFY(m_f->ok() && m_f->open());
        QVERIFY(!w().Settings().AutoRefresh);
        QVERIFY(!refresh().Timer()->isActive());

        auto openDialog = [&] {
            w().Actions().ActionShowSetting->trigger();
            TFormSetting *d = w().SettingDialog();
            return d && QTest::qWaitForWindowExposed(d) ? d : nullptr;
        };
        QPointer<TFormSetting> d = openDialog();
        QVERIFY(d);
        d->SelectPage(TFormSetting::PageAutoRefresh, true);
        QCOMPARE(d->windowTitle(), QStringLiteral("設定　【自動更新】"));
        QVERIFY(!d->CheckBoxAutoRefresh->isChecked());
        QCOMPARE(d->SpinEditAutoRefreshMinutes->value(), 30);
        QCOMPARE(d->SpinEditAutoRefreshMinutes->minimum(), 10);
        QVERIFY(d->CheckBoxAutoRefreshNotify->isChecked());
        QVERIFY(!d->SpinEditAutoRefreshMinutes->isEnabled());
        d->CheckBoxAutoRefresh->click();
        QVERIFY(d->SpinEditAutoRefreshMinutes->isEnabled());
        d->SpinEditAutoRefreshMinutes->setValue(5);   // below the shortest interval
        QCOMPARE(d->SpinEditAutoRefreshMinutes->value(), 10);
        d->SpinEditAutoRefreshMinutes->setValue(15);
        d->CheckBoxAutoRefreshNotify->click();
        d->ButtonOk->click();
        QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), 20000);
        IniFile ini;
        QVERIFY(ini.ReadBool(QStringLiteral("Setting"), QStringLiteral("AutoRefresh"), false));
        QCOMPARE(ini.ReadInteger(QStringLiteral("Setting"), QStringLiteral("AutoRefreshMinutes"), 0), 15);
        QVERIFY(!ini.ReadBool(QStringLiteral("Setting"), QStringLiteral("AutoRefreshNotify"), true));
        QVERIFY(refresh().Timer()->isActive());
        QCOMPARE(refresh().Timer()->interval(), 15 * 60 * 1000);
        QVERIFY(!w().Settings().AutoRefreshNotify);

        d = openDialog();
        QVERIFY(d);
        QVERIFY(d->CheckBoxAutoRefresh->isChecked());
        d->CheckBoxAutoRefresh->click();
        d->ButtonOk->click();
        QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), 20000);
        QVERIFY(!refresh().Timer()->isActive());
    }

    // Without a notification service the notice goes to the fallback, whose
    // click opens the notice's deal.
    void withoutServiceTheFallbackShowsIt()
    {
        DesktopNotifier notifier;
        notifier.Service = QStringLiteral("org.example.TessalyNobodyHere");
        QString shown;
        notifier.Fallback = [&](const QString &summary, const QString &body) { shown = summary + u'|' + body; };
        QSignalSpy out(&notifier, &DesktopNotifier::shown);
        NoticeTarget target;
        target.loginId = Other;
        target.aid = QStringLiteral("b1");
        notifier.Show(QStringLiteral("新着メッセージ 1件：seller_c"), QString(), target);
        QVERIFY(out.wait(20000));
        QCOMPARE(out.first().first().toUInt(), 0u);
        QCOMPARE(shown, QStringLiteral("新着メッセージ 1件：seller_c|"));
        NoticeTarget opened;
        connect(&notifier, &DesktopNotifier::activated, this, [&](const NoticeTarget &t) { opened = t; });
        notifier.FallbackClicked();
        QCOMPARE(opened.aid, QStringLiteral("b1"));
        QCOMPARE(opened.loginId, Other);
        QVERIFY(m_desktop.calls.isEmpty());
    }
};

QTEST_MAIN(TestAutoRefresh)
#include "tst_autorefresh.moc"
