// Registering login IDs from the settings dialog: refused edits change
// nothing; saved IDs go to T_LoginId and their passwords to the keyring only;
// a rename moves the keyring entry and a delete removes it; a keyring that
// refuses leaves the keyring, the database and setting.ini as they were; with
// no keyring the passwords are kept for this run.
#include "FailingRename.h"
#include "KeyringEntry.h"
#include "core/Constants.h"
#include "site/LoginRegistration.h"
#include "site/PasswordStore.h"
#include "site/SettingsSave.h"
#include "storage/Database.h"
#include "storage/IniFile.h"
#include "storage/PersonalDataTable.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {

// One row of T_LoginId. Because == compares all three fields, QCOMPARE on lists checks order, the
// password column and the main flag together.
struct Row
{
    QString id;
    QString password;
    bool main;
    bool operator==(const Row &o) const { return id == o.id && password == o.password && main == o.main; }
};

QList<Row> storedRows()
{
    QList<Row> rows;
    // Rows are read in rowid order. savedToTheTableAndTheKeyring expects buyer before collector
    // even though collector was registered first, so the save writes rows in the order of Ids().
    QSqlQuery q = Db::CreateQuery(QStringLiteral("SELECT LoginId, PassWord, Main FROM T_LoginId ORDER BY rowid"));
    Db::Exec(q);
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toBool()});
    return rows;
}

QString keyring(const QString &key)
{
    bool found = false;
    const QString password = keyringEntry(key, &found);
    return found ? password : QStringLiteral("<none>");
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // Returns empty if the file cannot be opened. Used to compare setting.ini byte for byte before
    // and after a save.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Saves as the dialog's OK does and waits for the outcome.
SettingsSave::Result saveAndWait(const SettingsSave::Input &input)
{
    QObject context;
    std::optional<SettingsSave::Result> result;
    // The callback only records the result. qWaitFor runs the event loop until it arrives, so the
    // save must finish through queued work, not inside Start.
    SettingsSave::Start(input, &context, [&](const SettingsSave::Result &r) { result = r; });
    // After 60 seconds the helper returns a failed result, so a save that never answers fails the
    // test on r.ok instead of hanging it.
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 60000))
        return {false, QStringLiteral("no answer")};
    return *result;
}

} // namespace

namespace QTest {
// Lets QCOMPARE print mismatching rows as id/password/main. qstrdup is used because QTest frees
// the returned string with delete[].
template <>
char *toString(const Row &r)
{
    return qstrdup(qPrintable(QStringLiteral("%1/%2/%3").arg(r.id, r.password).arg(r.main)));
}
} // namespace QTest

class TestLoginRegistration : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;
    // Unique per run: the test keyring is shared by the test programs.
    const QString m_prefix = QStringLiteral("t%1_").arg(QCoreApplication::applicationPid());

    // The prefix holds the process ID, so entries written by concurrent test programs into the
    // shared keyring never collide.
    QString id(const char *name) const { return m_prefix + QLatin1String(name); }

    // Saves the registration the way the dialog's OK does.
    SettingsSave::Result save(LoginRegistration &logins)
    {
        SettingsSave::Input input;
        IniFile ini;
        // The options are read from the current setting.ini, and asRead points at the same object,
        // so the options look unchanged and only the logins differ.
        input.options.Read(ini, false);
        input.asRead = &input.options;
        input.logins = &logins;
        return saveAndWait(input);
    }

    void forget(const QStringList &names)
    {
        for (const QString &n : names)
            PasswordStore::Remove(id(n.toLatin1().constData()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QDir::setCurrent(m_home.path()));
        Tessaly::InitConstants();
        QString error;
        QVERIFY2(Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &error), qPrintable(error));
        // The keyring tests cannot run without a keyring, so the whole program stops here.
        QVERIFY2(PasswordStore::Available(),
                 "no keyring answers on the session bus: run the tests through ./test, which provides one");
    }
    void init()
    {
        // Empties the table, the in-process password copies, any simulated keyring mode and the
        // keyring entries earlier tests may have left, so every test starts from nothing.
        QSqlQuery q = Db::CreateQuery(QStringLiteral("DELETE FROM T_LoginId"));
        Db::Exec(q);
        PasswordStore::ClearSession();
        PasswordStore::ResetModes();
        forget({"buyer", "collector", "renamed", "zeta"});
    }

    void refusedEditsChangeNothing_data()
    {
        // action is "register" or "rename", and message is a piece of text the refusal must
        // contain.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty ID") << "register" << "" << "" << "pw" << "ログインIDを入力";
        QTest::newRow("blank ID") << "register" << "  " << "" << "pw" << "ログインIDを入力";
        QTest::newRow("empty password") << "register" << "newcomer" << "" << "" << "パスワードを入力";
        // IDs are compared case-insensitively: "BUYER" is refused because "buyer" exists.
        QTest::newRow("same ID in capitals") << "register" << "BUYER" << "" << "pw" << "登録済み";
        QTest::newRow("rename onto another ID") << "rename" << "buyer" << "Collector" << "" << "登録済み";
        // A rename to blanks is refused like an empty ID.
        QTest::newRow("rename to nothing") << "rename" << "buyer" << " " << "" << "ログインIDを入力";
        // An empty first ID means nothing was chosen in the list.
        QTest::newRow("rename without a choice") << "rename" << "" << "other" << "" << "一覧から選んで";
    }
    void refusedEditsChangeNothing()
    {
        QFETCH(QString, action);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, password);
        QFETCH(QString, message);
        LoginRegistration logins;
        // An empty returned string means the edit was accepted.
        QVERIFY(logins.Register(QStringLiteral("buyer"), QStringLiteral("pw1")).isEmpty());
        QVERIFY(logins.Register(QStringLiteral("collector"), QStringLiteral("pw2")).isEmpty());
        const QStringList before = logins.Ids();
        const QString refusal = action == QLatin1String("register") ? logins.Register(first, password)
                                                                    : logins.Rename(first, second, password);
        QVERIFY2(refusal.contains(message), qPrintable(refusal));
        // A refused edit must leave the list of IDs exactly as it was.
        QCOMPARE(logins.Ids(), before);
    }

    void savedToTheTableAndTheKeyring()
    {
        LoginRegistration logins;
        logins.Load({});
        // The quotes in the password must come back unchanged from the keyring.
        QVERIFY(logins.Register(id("collector"), QStringLiteral("pw-coll'\"")).isEmpty());
        QVERIFY(logins.Register(id("buyer"), QStringLiteral("pw-buyer")).isEmpty());
        logins.SetMain(id("collector"));
        // A second registration of the same ID only changes its password.
        QVERIFY(logins.Register(id("buyer"), QStringLiteral("pw-buyer-2")).isEmpty());
        // The IDs come back sorted, and the repeated registration does not add buyer twice.
        QCOMPARE(logins.Ids(), QStringList({id("buyer"), id("collector")}));

        const SettingsSave::Result r = save(logins);
        QVERIFY2(r.ok, qPrintable(r.message));
        // The PassWord column stays empty; passwords go only to the keyring.
        QCOMPARE(storedRows(), QList<Row>({{id("buyer"), QString(), false}, {id("collector"), QString(), true}}));
        // Drops the in-process copies so that keyring() reads what was really stored.
        PasswordStore::ClearSession();
        QCOMPARE(keyring(id("buyer")), QStringLiteral("pw-buyer-2"));
        QCOMPARE(keyring(id("collector")), QStringLiteral("pw-coll'\""));
        // Passwords() still answers for collector after the in-process copies are cleared.
        QCOMPARE(logins.Passwords().value(id("collector")), QStringLiteral("pw-coll'\""));
    }

    void renameMovesAndDeleteRemovesTheKeyringEntry()
    {
        {
            LoginRegistration first;
            first.Load({});
            first.Register(id("buyer"), QStringLiteral("pw-b"));
            first.Register(id("collector"), QStringLiteral("pw-c"));
            first.SetMain(id("buyer"));
            QVERIFY(save(first).ok);
        }
        PasswordStore::ClearSession();
        LoginRegistration logins;
        // The window knows no passwords here: the keyring gives the one to move.
        logins.Load({});
        // The main flag comes back from the saved table.
        QCOMPARE(logins.MainId(), id("buyer"));
        // The password is empty here; the rename takes buyer's password from the keyring.
        QVERIFY(logins.Rename(id("buyer"), id("renamed"), QString()).isEmpty());
        logins.Remove(id("collector"));
        // The main flag follows the renamed ID.
        QCOMPARE(logins.MainId(), id("renamed"));
        const SettingsSave::Result r = save(logins);
        QVERIFY2(r.ok, qPrintable(r.message));

        QCOMPARE(storedRows(), QList<Row>({{id("renamed"), QString(), true}}));
        QCOMPARE(keyring(id("renamed")), QStringLiteral("pw-b"));
        // The old name's entry is gone, so the rename moved the password rather than copying it.
        QCOMPARE(keyring(id("buyer")), QStringLiteral("<none>"));
        QCOMPARE(keyring(id("collector")), QStringLiteral("<none>"));
        QCOMPARE(logins.Passwords(), (QMap<QString, QString>{{id("renamed"), QStringLiteral("pw-b")}}));
    }

    void refusingKeyringLeavesEverythingAsItWas()
    {
        {
            LoginRegistration first;
            first.Load({});
            first.Register(id("buyer"), QStringLiteral("old-pw"));
            QVERIFY(save(first).ok);
        }
        const QList<Row> rowsBefore = storedRows();
        const QByteArray iniBefore = fileBytes(Tessaly::SettingFilePath());
        // ReplaceCount counts replacements of setting.ini; an unchanged count shows the file was
        // never rewritten.
        const int replaced = IniFile::ReplaceCount();

        LoginRegistration logins;
        logins.Load({});
        // The first password is taken, the second refused: the first is undone.
        QVERIFY(logins.Register(id("buyer"), QStringLiteral("new-pw")).isEmpty());
        QVERIFY(logins.Register(id("zeta"), QStringLiteral("zeta-pw")).isEmpty());
        // Only zeta's keyring write is refused, so buyer's new password is written first and must
        // then be undone. The refusal is lifted right after the save so later tests are
        // unaffected.
        PasswordStore::SimulateRefusalFor(id("zeta"));
        SettingsSave::Input input;
        input.options.values.TaskTray = true;
        input.asRead = &input.options;
        // A personal name is set so that the test can check afterwards that it was not stored
        // either.
        input.personal.name = QStringLiteral("山田");
        input.logins = &logins;
        const SettingsSave::Result r = saveAndWait(input);
        PasswordStore::SimulateRefusalFor(QString());

        QVERIFY(!r.ok);
        // The message must name the refused ID and say that nothing was saved.
        QVERIFY2(r.message.contains(id("zeta")) && r.message.contains(QStringLiteral("何も保存していません")),
                 qPrintable(r.message));
        PasswordStore::ClearSession();
        // buyer is back at old-pw, so the keyring write that had succeeded was rolled back.
        QCOMPARE(keyring(id("buyer")), QStringLiteral("old-pw"));
        QCOMPARE(keyring(id("zeta")), QStringLiteral("<none>"));
        QCOMPARE(storedRows(), rowsBefore);
        QCOMPARE(PersonalDataTable::Read().name, QString());
        QCOMPARE(fileBytes(Tessaly::SettingFilePath()), iniBefore);
        QCOMPARE(IniFile::ReplaceCount(), replaced);
    }

    // The last steps of a save fail: setting.ini cannot be read (a folder
    // stands in its way), its final rename fails, or the commit of the rows
    // is refused after the file was replaced. The keyring, the rows and
    // setting.ini stay as they were, and no file of the attempt is left.
    void failedLastStepLeavesEverythingAsItWas_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("setting.ini cannot be read") << "unreadable";
        QTest::newRow("setting.ini cannot be replaced") << "rename";
        QTest::newRow("the commit is refused") << "commit";
    }
    void failedLastStepLeavesEverythingAsItWas()
    {
        QFETCH(QString, failure);
        const bool fileBlocked = failure == QLatin1String("unreadable");
        {
            LoginRegistration first;
            first.Load({});
            first.Register(id("buyer"), QStringLiteral("old-pw"));
            QVERIFY(save(first).ok);
        }
        const QString ini = Tessaly::SettingFilePath();
        const QList<Row> rowsBefore = storedRows();
        const QString personalBefore = PersonalDataTable::Read().name;
        const QByteArray iniBefore = fileBytes(ini);
        // Folders are listed too, so any file or folder the attempt leaves behind shows up as a
        // difference.
        const QStringList filesBefore = QDir(m_home.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);

        LoginRegistration logins;
        logins.Load({});
        QVERIFY(logins.Register(id("buyer"), QStringLiteral("new-pw")).isEmpty());
        QVERIFY(logins.Register(id("zeta"), QStringLiteral("zeta-pw")).isEmpty());
        SettingsSave::Input input;
        IniFile settings;
        input.options.Read(settings, false);
        // TaskTray is flipped so that setting.ini really has to be rewritten and the save reaches
        // its last steps.
        input.options.values.TaskTray = !input.options.values.TaskTray;
        input.asRead = &input.options;
        input.personal.name = QStringLiteral("山田");
        input.logins = &logins;

        const QString blocked = ini + QStringLiteral(".kept");
        if (fileBlocked) {
            // The real file is moved aside and a folder made at its path, so reading setting.ini
            // fails.
            QVERIFY(QFile::rename(ini, blocked));
            QVERIFY(QDir().mkpath(ini + QStringLiteral("/inside")));
        } else if (failure == QLatin1String("rename")) {
            // Arms the FailingRename hook for setting.ini; it is disarmed right after the save.
            FailingRename::target() = "/setting.ini";
        } else {
            // A rule the commit checks: a stored personal row needs a partner
            // row that never comes.
            for (const char *sql : {"PRAGMA foreign_keys=ON", "CREATE TEMP TABLE Partner(Id INTEGER PRIMARY KEY)",
                                    "CREATE TEMP TABLE Needs(PartnerId REFERENCES Partner(Id) DEFERRABLE INITIALLY DEFERRED)",
                                    "CREATE TEMP TRIGGER NeedsPartner AFTER INSERT ON main.T_PersonalData "
                                    "BEGIN INSERT INTO Needs VALUES(1); END"}) {
                // The foreign key is deferred, so the trigger's insert of PartnerId 1 succeeds.
                // With Partner left empty, the check fails only at COMMIT, after setting.ini has
                // been replaced.
                QSqlQuery q = Db::CreateQuery(QString::fromLatin1(sql));
                Db::Exec(q);
            }
        }
        const SettingsSave::Result r = saveAndWait(input);
        // Disarmed before any check, because a failed QVERIFY returns early and would leave the
        // hook armed for later rows.
        FailingRename::target() = nullptr;
        if (fileBlocked) {
            // The folder and the temporary tables are removed before the checks, so a failing
            // check cannot leave them in place for the next row.
            QVERIFY(QDir(ini).removeRecursively());
            QVERIFY(QFile::rename(blocked, ini));
        } else if (failure == QLatin1String("commit")) {
            for (const char *sql : {"DROP TRIGGER temp.NeedsPartner", "DROP TABLE temp.Needs", "DROP TABLE temp.Partner",
                                    "PRAGMA foreign_keys=OFF"}) {
                QSqlQuery q = Db::CreateQuery(QString::fromLatin1(sql));
                Db::Exec(q);
            }
        }

        QVERIFY(!r.ok);
        QVERIFY2(r.message.contains(QStringLiteral("何も変更していません")), qPrintable(r.message));
        // The message names the file that failed.
        QVERIFY2(r.message.contains(failure == QLatin1String("commit") ? QStringLiteral("データベース") : ini),
                 qPrintable(r.message));
        PasswordStore::ClearSession();
        QCOMPARE(keyring(id("buyer")), QStringLiteral("old-pw"));
        QCOMPARE(keyring(id("zeta")), QStringLiteral("<none>"));
        QCOMPARE(storedRows(), rowsBefore);
        QCOMPARE(PersonalDataTable::Read().name, personalBefore);
        QCOMPARE(fileBytes(ini), iniBefore);
        // Nothing the attempt created, such as a temporary copy of setting.ini, may remain in the
        // folder.
        QCOMPARE(QDir(m_home.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), filesBefore);
    }

    void withoutKeyringThePasswordIsKeptForThisRun()
    {
        // init's ResetModes undoes this for the tests that follow.
        PasswordStore::SimulateNoKeyring();
        LoginRegistration logins;
        logins.Load({});
        QVERIFY(logins.Register(id("buyer"), QStringLiteral("run-only-pw")).isEmpty());
        const SettingsSave::Result r = save(logins);
        QVERIFY(r.ok);
        // A save without a keyring still succeeds, but the message says the password is kept only
        // for this run.
        QVERIFY2(r.message.contains(QStringLiteral("この実行中だけ")), qPrintable(r.message));
        // The password is still served from the in-process store while the keyring and the table
        // hold nothing.
        QCOMPARE(PasswordStore::Read(id("buyer")), QStringLiteral("run-only-pw"));
        QCOMPARE(keyring(id("buyer")), QStringLiteral("<none>"));
        QCOMPARE(storedRows(), QList<Row>({{id("buyer"), QString(), false}}));
    }
};

QTEST_GUILESS_MAIN(TestLoginRegistration)
#include "tst_loginregistration.moc"
