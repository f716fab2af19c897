// The demo run: its made-up accounts are registered once (the first as the
// main login), their passwords are kept for the run only and leave the
// environment, and the user's keyring is never touched; a first demo start
// gets a few templates to post with.
#include "core/Constants.h"
#include "site/PasswordStore.h"
#include "storage/Database.h"
#include "storage/EvaluationTemplateTable.h"
#include "storage/LoginIdTable.h"
#include "storage/NaviTemplateTable.h"
#include "ui/main/DemoMode.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class TestDemoMode : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(QDir::setCurrent(m_home.path()));
        Tessaly::InitConstants();
    }

    void accountsForTheRunOnly()
    {
        qputenv("TESSALY_DEMO", "1");
        qputenv("TESSALY_DEMO_ACCOUNTS", "demo_a, demo_b");
        for (int run = 0; run < 2; ++run) {
            qputenv("TESSALY_DEMO_PASSWORDS", "{\"demo_a\":\"pw \\\"a\\\"\",\"demo_b\":\"pw-b\"}");
            QVERIFY(DemoMode::Active());
            QVERIFY(DemoMode::Prepare());
            QVERIFY(qEnvironmentVariableIsEmpty("TESSALY_DEMO_PASSWORDS"));
        }
        QVERIFY(PasswordStore::RunOnly());
        QCOMPARE(PasswordStore::Read(QStringLiteral("demo_a")), QStringLiteral("pw \"a\""));
        QCOMPARE(PasswordStore::Read(QStringLiteral("demo_b")), QStringLiteral("pw-b"));

        // Registered once each, the first as the main login; no password in
        // the database.
        QString error;
        QVERIFY2(Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &error), qPrintable(error));
        const auto logins = LoginIdTable::ReadAll();
        QCOMPARE(logins.size(), 2);
        QCOMPARE(logins.at(0).loginId, QStringLiteral("demo_a"));
        QVERIFY(logins.at(0).main);
        QVERIFY(!logins.at(1).main);
        QSqlQuery q = Db::CreateQuery(QStringLiteral("SELECT COUNT(*) FROM T_LoginId WHERE PassWord<>''"));
        Db::Exec(q);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);

        // The starter templates, made once although the demo started twice.
        const auto naviRows = NaviTemplateTable().AllRows();
        QCOMPARE(naviRows.size(), 4);
        QCOMPARE(std::count_if(naviRows.begin(), naviRows.end(), [](const NaviTemplateRow &r) { return r.folder; }), 1);
        QCOMPARE(EvaluationTemplateTable().Names().size(), 2);
        Db::CloseMainDatabase();
    }
};

QTEST_GUILESS_MAIN(TestDemoMode)
#include "tst_demomode.moc"
