// The one rule that enables the window's commands, from the running job, the
// login state and the active page: a table of situations.
#include "ui/main/ActionRules.h"

#include <QtTest>

using ActionRules::Context;
using ActionRules::States;

Q_DECLARE_METATYPE(Context)
Q_DECLARE_METATYPE(States)

namespace {

Context at(int pageTag, int job = 0, bool login = false, bool batch = false, bool endTime = false, bool asking = false)
{
    Context c;
    c.pageTag = pageTag;
    c.jobKind = job;
    c.loginInProgress = login;
    c.batchRunning = batch;
    c.endTimeBusy = endTime;
    c.stopQuestionOpen = asking;
    return c;
}

} // namespace

class TestActionRules : public QObject
{
    Q_OBJECT

private slots:
    void rule_data()
    {
        QTest::addColumn<Context>("context");
        // new/all, detail, navi, stop, login, tab move, list commands, tab edit, pages
        QTest::addColumn<QString>("expected");
        QTest::newRow("idle, main list") << at(0) << QStringLiteral("1 1 1 0 1 1 1 0 1");
        QTest::newRow("idle, user tab") << at(4711) << QStringLiteral("1 0 1 0 1 1 1 1 1");
        QTest::newRow("idle, navi tab") << at(-1) << QStringLiteral("1 0 0 0 1 0 0 0 1");
        QTest::newRow("won-list job") << at(0, 1) << QStringLiteral("0 0 0 1 0 0 1 0 1");
        QTest::newRow("navi job on the navi tab") << at(-1, 2) << QStringLiteral("0 0 0 1 0 0 0 0 1");
        QTest::newRow("stop question open") << at(0, 4, false, false, false, true) << QStringLiteral("0 0 0 0 0 0 1 0 1");
        QTest::newRow("login under way") << at(0, 0, true) << QStringLiteral("0 0 0 0 0 1 1 0 1");
        QTest::newRow("start-up batch") << at(0, 0, false, true) << QStringLiteral("0 0 0 0 0 1 1 0 0");
        QTest::newRow("end-time question") << at(0, 0, false, false, true) << QStringLiteral("0 0 0 0 1 1 1 0 1");
        // A background refresh between its jobs: nothing else starts, the
        // stop command ends it, the pages stay in the user's hands.
        Context refresh = at(0);
        refresh.refreshRunning = true;
        QTest::newRow("background refresh") << refresh << QStringLiteral("0 0 0 1 0 1 1 0 1");
    }
    void rule()
    {
        QFETCH(Context, context);
        QFETCH(QString, expected);
        const States s = ActionRules::Compute(context);
        QVERIFY(s.downloadNew == s.downloadAll);
        const QStringList got{QString::number(s.downloadNew), QString::number(s.detailDownload),
                              QString::number(s.naviDownload), QString::number(s.stopJob),
                              QString::number(s.login), QString::number(s.tabMove),
                              QString::number(s.listCommands), QString::number(s.tabEdit),
                              QString::number(s.pages)};
        QCOMPARE(got.join(QLatin1Char(' ')), expected);
        // Row dragging rests while a job runs; the search button too, except
        // during a navi download, which only changes counts.
        QCOMPARE(s.search, context.jobKind == 0 || context.jobKind == 2);
        QCOMPARE(s.rowDrag, context.jobKind == 0);
    }

    // The navi commands follow the folder on the navi tab and the selected
    // message of a list tab's navi panel.
    void naviCommands_data()
    {
        QTest::addColumn<Context>("context");
        // menu, open message, open/un-open, reply, delete navi, new folder, folder edit, new post
        QTest::addColumn<QString>("expected");
        auto navi = [](int state, bool topLevel, int selected) {
            Context c = at(-1);
            c.naviFolderState = state;
            c.naviFolderTopLevel = topLevel;
            c.naviSelected = selected;
            return c;
        };
        auto panel = [](bool visible, int selected, bool received, int job = 0) {
            Context c = at(0, job);
            c.naviPanelVisible = visible;
            c.naviPanelShowsAuction = visible;
            c.naviSelected = selected;
            c.naviSelectedReceived = received;
            return c;
        };
        QTest::newRow("navi tab, no folder (not logged in)") << navi(-1, true, 0) << QStringLiteral("1 0 0 0 0 0 0 0");
        QTest::newRow("navi tab, 受信") << navi(0, true, 1) << QStringLiteral("1 1 1 1 0 1 0 1");
        QTest::newRow("navi tab, a sub-folder of 受信") << navi(0, false, 0) << QStringLiteral("1 1 1 1 0 1 1 1");
        QTest::newRow("navi tab, 送信") << navi(1, true, 2) << QStringLiteral("1 1 0 0 0 1 0 1");
        QTest::newRow("list tab, navi panel hidden") << panel(false, 0, false) << QStringLiteral("0 0 0 0 0 0 0 1");
        QTest::newRow("list tab, nothing selected") << panel(true, 0, false) << QStringLiteral("1 0 0 0 1 0 0 1");
        QTest::newRow("list tab, one received") << panel(true, 1, true) << QStringLiteral("1 1 1 1 1 0 0 1");
        QTest::newRow("list tab, one sent") << panel(true, 1, false) << QStringLiteral("1 1 0 0 1 0 0 1");
        QTest::newRow("list tab, two selected") << panel(true, 2, false) << QStringLiteral("1 0 0 0 1 0 0 1");
        QTest::newRow("list tab, during a job") << panel(true, 1, true, 2) << QStringLiteral("1 1 1 1 0 0 0 1");
    }
    void naviCommands()
    {
        QFETCH(Context, context);
        QFETCH(QString, expected);
        const States s = ActionRules::Compute(context);
        const QStringList got{QString::number(s.naviMenu), QString::number(s.naviOpenMessage),
                              QString::number(s.naviUnseal), QString::number(s.naviReceivedCommands),
                              QString::number(s.naviDelete), QString::number(s.folderNew),
                              QString::number(s.folderEdit), QString::number(s.naviMake)};
        QCOMPARE(got.join(QLatin1Char(' ')), expected);
    }

    void closedDatabaseStartsNothing()
    {
        Context c = at(0);
        c.databaseOpen = false;
        const States s = ActionRules::Compute(c);
        QVERIFY(!s.downloadNew && !s.detailDownload && !s.naviDownload && !s.login);
    }
};

QTEST_GUILESS_MAIN(TestActionRules)
#include "tst_actionrules.moc"
