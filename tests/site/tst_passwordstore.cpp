// Passwords of the registered logins: kept by the desktop keyring (./test runs
// a private, unlocked one, and these tests refuse to pass without it), never
// written to a file of the data folder; in run-only mode the keyring is not
// touched at all.
#include "KeyringEntry.h"
#include "core/Constants.h"
#include "site/PasswordStore.h"

#include <QDir>
#include <QDirIterator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestPasswordStore : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;
    const QString m_id = QStringLiteral("tessaly_test_%1").arg(QCoreApplication::applicationPid());

private slots:
    void initTestCase()
    {
        QVERIFY(QDir::setCurrent(m_home.path()));
        Tessaly::InitConstants();
        QVERIFY2(PasswordStore::Available(),
                 "no keyring answers on the session bus: run the tests through ./test, which provides one");
    }
    void cleanupTestCase() { PasswordStore::Remove(m_id); }
    // Every test begins with the keyring in use, whatever the one before did.
    void init()
    {
        PasswordStore::ResetModes();
        PasswordStore::ClearSession();
    }

    void writeReadRemove_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << QStringLiteral("secret1");
        QTest::newRow("quotes, blanks and kana") << QStringLiteral(" pa'ss\"wö rd ①パス ");
    }
    void writeReadRemove()
    {
        QFETCH(QString, password);
        QVERIFY(PasswordStore::Write(m_id, password));
        // The keyring holds it, not just this run.
        PasswordStore::ClearSession();
        bool ok = false;
        QCOMPARE(PasswordStore::Read(m_id, &ok), password);
        QVERIFY(ok);
        bool found = false;
        QCOMPARE(keyringEntry(m_id, &found), password);
        QVERIFY(found);

        // Nothing of it lands in a file of the data folder.
        QDirIterator it(m_home.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY2(!f.readAll().contains(password.toUtf8()), qPrintable(f.fileName()));
        }

        QVERIFY(PasswordStore::Remove(m_id));
        QCOMPARE(PasswordStore::Read(m_id, &ok), QString());
        QVERIFY(!ok);
        keyringEntry(m_id, &found);
        QVERIFY(!found);
    }

    void unknownAndEmptyIds()
    {
        bool ok = true;
        QCOMPARE(PasswordStore::Read(QStringLiteral("nobody_%1").arg(m_id), &ok), QString());
        QVERIFY(!ok);
        QVERIFY(!PasswordStore::Write(QString(), QStringLiteral("x")));
        QCOMPARE(PasswordStore::Read(QString(), &ok), QString());
        QVERIFY(!ok);
    }

    // Run-only (the demo's made-up accounts): passwords are kept for the run
    // and the keyring never sees them.
    void runOnlyLeavesTheKeyringAlone()
    {
        const QString demo = m_id + QStringLiteral("_demo");
        PasswordStore::UseRunOnly();
        QVERIFY(!PasswordStore::Available());
        QVERIFY(!PasswordStore::Write(demo, QStringLiteral("demo-pass")));
        bool ok = false;
        QCOMPARE(PasswordStore::Read(demo, &ok), QStringLiteral("demo-pass"));
        QVERIFY(ok);
        bool found = true;
        keyringEntry(demo, &found);
        QVERIFY(!found);
    }
};

QTEST_GUILESS_MAIN(TestPasswordStore)
#include "tst_passwordstore.moc"
