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
        // The search button and row dragging rest while a job runs.
        QCOMPARE(s.search, context.jobKind == 0);
        QCOMPARE(s.rowDrag, context.jobKind == 0);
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
