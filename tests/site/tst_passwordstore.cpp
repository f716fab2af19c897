// Passwords of the registered logins: kept by the desktop keyring where one
// answers (./test runs a private, unlocked one), otherwise for this run only;
// never written to a file of the data folder.
#include "core/Constants.h"
#include "site/PasswordStore.h"

#include <QDir>
#include <QDirIterator>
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
        qInfo("keyring available: %d", int(PasswordStore::Available()));
        // The demo hands its passwords over only in demo mode.
        qputenv("TESSALY_DEMO", "1");
        qputenv("TESSALY_DEMO_PASSWORDS", "{\"demo_buyer\":\"demo\\\"pw\"}");
    }
    void cleanupTestCase() { PasswordStore::Remove(m_id); }

    void demoPasswordsAreTakenOnce()
    {
        bool ok = false;
        QCOMPARE(PasswordStore::Read(QStringLiteral("demo_buyer"), &ok), QStringLiteral("demo\"pw"));
        QVERIFY(ok);
        // Read once, then gone from the environment.
        QVERIFY(qEnvironmentVariableIsEmpty("TESSALY_DEMO_PASSWORDS"));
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
        const bool inKeyring = PasswordStore::Write(m_id, password);
        QCOMPARE(inKeyring, PasswordStore::Available());
        bool ok = false;
        QCOMPARE(PasswordStore::Read(m_id, &ok), password);
        QVERIFY(ok);

        if (PasswordStore::Available()) {
            // The keyring holds it, not just this run.
            PasswordStore::ClearSession();
            QCOMPARE(PasswordStore::Read(m_id, &ok), password);
            QVERIFY(ok);
        }

        // Nothing of it lands in a file of the data folder.
        QDirIterator it(m_home.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            QVERIFY2(!bytes.contains(password.toUtf8()), qPrintable(f.fileName()));
        }

        QVERIFY(PasswordStore::Remove(m_id));
        QCOMPARE(PasswordStore::Read(m_id, &ok), QString());
        QVERIFY(!ok);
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
};

QTEST_GUILESS_MAIN(TestPasswordStore)
#include "tst_passwordstore.moc"
