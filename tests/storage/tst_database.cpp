/*
 * Tests the database layer: creating a new main file with every table and its defaults, upgrading
 * files of older layouts in place, keeping message counts right through triggers, refusing
 * unusable files without writing a byte, throwing on failing statements and drawing identifiers.
 * init gives each test function its own file in a temporary directory and cleanup closes the main
 * database after every row, so each test starts with no database open. A test opens the file with
 * Db::OpenMainDatabase before any Db::CreateQuery, and closes it before rawExec changes the file
 * behind the program's back through a separate connection. countOf and execSql run through the
 * program's own query functions.
 */
#include "storage/Database.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Returns an empty array when the file cannot be opened; the caller checks for non-empty so a
// missing file cannot pass as unchanged.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Runs statements on a connection of the test's own, outside the program's code.
void rawExec(const QString &path, const QStringList &statements)
{
    {
        // A named connection, so it replaces neither the default connection nor the program's main
        // one.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(path);
        // A failed check here returns from this helper only; the test is still marked failed.
        QVERIFY(db.open());
        for (const QString &s : statements) {
            QSqlQuery q(db);
            QVERIFY2(q.exec(s), qPrintable(q.lastError().text() + " : " + s));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
}

// Discards any result; a failing statement surfaces as Db::DatabaseError from the Db functions.
void execSql(const QString &sql)
{
    QSqlQuery q = Db::CreateQuery(sql);
    Db::Exec(q);
}

// Returns -1 when the statement gives no row, so "no row" cannot be mistaken for a count of 0.
int countOf(const QString &sql, const QVariantMap &bindings = {})
{
    QSqlQuery q = Db::CreateQuery(sql);
    for (auto it = bindings.begin(); it != bindings.end(); ++it)
        q.bindValue(it.key(), it.value());
    Db::Exec(q);
    return q.next() ? q.value(0).toInt() : -1;
}

} // namespace

class TestDatabase : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // A per-function file path inside m_dir, set anew by init.
    QString m_path;

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // Every data row of one test function gets the same name, so the old file is removed to
        // let each row start from no file.
        m_path = m_dir.filePath(QStringLiteral("Tessaly-%1.db").arg(QTest::currentTestFunction()));
        QFile::remove(m_path);
    }
    // Closing after every row keeps the next init from finding the main database still open.
    void cleanup() { Db::CloseMainDatabase(); }

    // Every column the other parts of the program name exists on a new file.
    void newFileHasEveryTable_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns");
        // Each row lists the columns of one table, separated by single spaces.
        QTest::newRow("T_BidData") << "T_BidData"
            << "Aid Title DisplayId Price Quantity EndDataTime Url Index UpdateFlg DeleteFlg LoginId TabId "
               "FirstFlg PaymentFlg ReceiptFlg EvaluationFlg EndFlg ContactMethod EvaluationUnnecessary "
               "Remarks IconFilePath";
        QTest::newRow("T_DisplayMaster") << "T_DisplayMaster" << "Id Name MailMain Post Address Tel";
        QTest::newRow("T_Navi") << "T_Navi"
            << "Aid WriteId Number Subject Message WriteDate RecFlg NewFlg UnsealingFlg FolderID LoginId DisplayId";
        QTest::newRow("T_NaviFolderMaster") << "T_NaviFolderMaster"
            << "ID Name ImageIndex SelectImageIndex StateIndex SortNumber ExpandFlg LoginId UniqueIdName";
        QTest::newRow("T_NaviTemplate") << "T_NaviTemplate"
            << "SaveName Subject Message FirstFlg PaymentFlg ReceiptFlg EvaluationFlg EndFlg NaviTemplateId "
               "ParentId FolderFlg SortNumber SerialSortNumber ExpandFlg IconFilePath";
        QTest::newRow("T_EvaluationTemplate") << "T_EvaluationTemplate"
            << "SaveName Evaluation Message SortNumber FirstFlg PaymentFlg ReceiptFlg EvaluationFlg EndFlg";
        QTest::newRow("T_TabMaster") << "T_TabMaster" << "TabId TabName LoginId SortNumber";
        QTest::newRow("T_LoginId") << "T_LoginId" << "LoginId PassWord Main";
        QTest::newRow("T_PersonalData") << "T_PersonalData" << "Name NamePhonetic Post Address1 Tel Mail";
    }
    void newFileHasEveryTable()
    {
        QFETCH(QString, table);
        QFETCH(QString, columns);
        QString error;
        QVERIFY2(Db::OpenMainDatabase(m_path, &error), qPrintable(error));
        QStringList quotedColumns;
        for (const QString &c : columns.split(QLatin1Char(' ')))
            quotedColumns << QLatin1Char('"') + c + QLatin1Char('"');
        // A missing table or column makes the statement fail with Db::DatabaseError, which fails
        // the test; the table needs no rows.
        QSqlQuery q = Db::CreateQuery(QStringLiteral("SELECT %1 FROM %2").arg(quotedColumns.join(','), table));
        Db::Exec(q);
    }

    // A won auction stored by the download with only its own fields is in the
    // main list, not deleted, with every flag not done; flags of the
    // templates are false when not given.
    void rowInsertedWithoutOptionalColumns()
    {
        QString error;
        QVERIFY2(Db::OpenMainDatabase(m_path, &error), qPrintable(error));
        // A new file carries the current layout number in user_version.
        QCOMPARE(countOf("PRAGMA user_version"), Db::CurrentLayoutVersion());
        {
            QSqlQuery q = Db::MainConnection().exec(QStringLiteral("PRAGMA journal_mode"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("wal"));
        }
        // Only the fields a download supplies; [Index] is bracketed because it is a keyword.
        QSqlQuery ins = Db::CreateQuery(
            "INSERT INTO T_BidData (Aid, Title, DisplayId, Price, EndDataTime, Url, [Index], LoginId) "
            "VALUES (:DATA_AID, :DATA_TITLE, :DATA_DISPLAY_ID, :DATA_PRICE, :DATA_END, :DATA_URL, 1, :DATA_LOGIN_ID)");
        ins.bindValue(":DATA_AID", "x100");
        ins.bindValue(":DATA_TITLE", "本");
        ins.bindValue(":DATA_DISPLAY_ID", "seller");
        ins.bindValue(":DATA_PRICE", "1000");
        ins.bindValue(":DATA_END", "01月02日 03時04分");
        ins.bindValue(":DATA_URL", "http://example/x100");
        ins.bindValue(":DATA_LOGIN_ID", "me");
        Db::Exec(ins);
        // The defaults checked here: TabId '0', DeleteFlg and UpdateFlg false, and every flag NULL
        // or empty.
        QCOMPARE(countOf("SELECT COUNT(*) FROM T_BidData WHERE TabId='0' AND DeleteFlg=FALSE AND UpdateFlg=FALSE"
                         " AND (FirstFlg IS NULL OR FirstFlg='') AND (EndFlg IS NULL OR EndFlg='')"), 1);

        execSql("INSERT INTO T_NaviTemplate (SaveName) VALUES ('t')");
        // Template flags left out of the insert default to false.
        QCOMPARE(countOf("SELECT COUNT(*) FROM T_NaviTemplate WHERE FirstFlg=FALSE AND FolderFlg=FALSE"
                         " AND ExpandFlg=FALSE"), 1);
    }

    // Empty text and NULL are the same "not done" in the list filters.
    void flagFiltersTreatEmptyAsNull()
    {
        QString error;
        QVERIFY2(Db::OpenMainDatabase(m_path, &error), qPrintable(error));
        // A null QString, an empty string, a mark and a date: two "not done" and two "done"
        // values.
        const QVariant flags[] = {QVariant(QMetaType::fromType<QString>()), QString(""), QStringLiteral("●"),
                                  QStringLiteral("12/31")};
        int n = 0;
        for (const QVariant &f : flags) {
            QSqlQuery q = Db::CreateQuery(
                "INSERT INTO T_BidData (Aid, LoginId, PaymentFlg) VALUES (:DATA_AID, 'me', :DATA_PAYMENT_FLG)");
            q.bindValue(":DATA_AID", QStringLiteral("a%1").arg(n++));
            q.bindValue(":DATA_PAYMENT_FLG", f);
            Db::Exec(q);
        }
        // Exactly 2 on each side, so empty text is neither dropped from "not done" nor counted as
        // done.
        QCOMPARE(countOf("SELECT COUNT(*) FROM T_BidData WHERE LoginId='me'"
                         " AND (T_BidData.PaymentFlg IS NULL OR T_BidData.PaymentFlg='')"), 2);
        QCOMPARE(countOf("SELECT COUNT(*) FROM T_BidData WHERE LoginId='me'"
                         " AND (T_BidData.PaymentFlg IS NOT NULL AND T_BidData.PaymentFlg<>'')"), 2);
    }

    // Texts with apostrophes are stored and found again unchanged; account
    // and seller IDs match whatever their case.
    void valuesReachTheDatabaseUnchanged_data()
    {
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("lookedUp");
        // stored is inserted and lookedUp is searched for; where the two differ only in case, the
        // lookup must still find the row.
        QTest::newRow("auction id") << "INSERT INTO T_BidData (Aid, LoginId) VALUES (:V, 'me')"
                                    << "SELECT Aid FROM T_BidData WHERE Aid=:V AND [LoginId]='me'"
                                    << "b'1" << "b'1";
        QTest::newRow("seller name") << "INSERT INTO T_DisplayMaster (Id, Name) VALUES ('s', :V)"
                                     << "SELECT Name FROM T_DisplayMaster WHERE Name=:V"
                                     << "O'Brien ' ; DROP TABLE T_Navi; --" << "O'Brien ' ; DROP TABLE T_Navi; --";
        QTest::newRow("tab name") << "INSERT INTO T_TabMaster (TabId, TabName, LoginId, SortNumber) VALUES ('12345', :V, 'me', 1)"
                                  << "SELECT TabName FROM T_TabMaster WHERE TabName=:V"
                                  << "It's ''mine''" << "It's ''mine''";
        QTest::newRow("seller id any case") << "INSERT INTO T_DisplayMaster (Id) VALUES (:V)"
                                            << "SELECT Id FROM T_DisplayMaster WHERE Id=:V"
                                            << "Seller_A" << "seller_a";
        QTest::newRow("login id any case") << "INSERT INTO T_LoginId (LoginId, PassWord) VALUES (:V, '')"
                                           << "SELECT LoginId FROM T_LoginId WHERE LoginId=:V"
                                           << "MyAccount" << "MYACCOUNT";
    }
    void valuesReachTheDatabaseUnchanged()
    {
        QFETCH(QString, insert);
        QFETCH(QString, select);
        QFETCH(QString, stored);
        QFETCH(QString, lookedUp);
        QString error;
        QVERIFY2(Db::OpenMainDatabase(m_path, &error), qPrintable(error));
        QSqlQuery ins = Db::CreateQuery(insert);
        ins.bindValue(":V", stored);
        Db::Exec(ins);
        QSqlQuery sel = Db::CreateQuery(select);
        sel.bindValue(":V", lookedUp);
        Db::Exec(sel);
        QVERIFY(sel.next());
        QCOMPARE(sel.value(0).toString(), stored);
        // T_Navi must still exist after storing a value that contains DROP TABLE text.
        QCOMPARE(countOf("SELECT COUNT(*) FROM sqlite_master WHERE name='T_Navi'"), 1);
    }

    // Data written before a close is there after the next open; a second
    // connection sees the main connection's writes.
    void reopenKeepsDataAndOwnConnectionSeesIt()
    {
        QString error;
        QVERIFY2(Db::OpenMainDatabase(m_path, &error), qPrintable(error));
        execSql("INSERT INTO T_Navi (Aid, \"Number\", LoginId) VALUES ('x1', 10, 'me')");
        // A connection name of the program's own making for the second connection.
        const QString name = Db::UniqueConnectionName("test");
        {
            // Scoped so the connection and query are released before CloseOwnConnection removes
            // the connection.
            QSqlDatabase own = Db::OpenOwnConnection(name);
            // 'X1' finds the row stored as 'x1', so Aid matches whatever its case here as well.
            QSqlQuery q = Db::CreateQuery(own, "SELECT MAX(Number) AS MAX_NUM FROM T_Navi WHERE Aid='X1'");
            Db::Exec(q);
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 10);
        }
        Db::CloseOwnConnection(name);
        Db::CloseMainDatabase();
        QVERIFY2(Db::OpenMainDatabase(m_path, &error), qPrintable(error));
        // The row written before the close is found again after reopening.
        QCOMPARE(countOf("SELECT COUNT(*) FROM T_Navi WHERE [Number]=10"), 1);
    }

    // A file of the first layout (without the index of unopened messages)
    // is brought up to date when it is opened, its rows kept.
    void olderLayoutUpgradesInPlace()
    {
        QString error;
        QVERIFY2(Db::OpenMainDatabase(m_path, &error), qPrintable(error));
        // u1 under me: received and unopened.
        execSql("INSERT INTO T_Navi (Aid, \"Number\", RecFlg, UnsealingFlg, FolderID, LoginId) VALUES ('u1', 1, 1, 0, '000', 'me')");
        // u1 under me: received and already opened.
        execSql("INSERT INTO T_Navi (Aid, \"Number\", RecFlg, UnsealingFlg, FolderID, LoginId) VALUES ('u1', 2, 1, 1, '000', 'me')");
        // The same auction and login in other case, not received; the count must fold it into
        // u1/me.
        execSql("INSERT INTO T_Navi (Aid, \"Number\", RecFlg, UnsealingFlg, FolderID, LoginId) VALUES ('U1', 3, 0, 0, '000', 'ME')");
        // One received, unopened message under another login.
        execSql("INSERT INTO T_Navi (Aid, \"Number\", RecFlg, UnsealingFlg, FolderID, LoginId) VALUES ('u2', 1, 1, 0, '000', 'other')");
        Db::CloseMainDatabase();
        // With the program closed, this removes the count table, its four triggers and the
        // unopened index and sets user_version to 1, which is what a first-layout file looks like.
        rawExec(m_path, {"DROP TRIGGER TR_NaviCount_Insert", "DROP TRIGGER TR_NaviCount_Delete",
                         "DROP TRIGGER TR_NaviCount_UpdateOld", "DROP TRIGGER TR_NaviCount_UpdateNew",
                         "DROP TABLE T_NaviCount", "DROP INDEX IX_Navi_Unopened", "PRAGMA user_version = 1"});

        QVERIFY2(Db::OpenMainDatabase(m_path, &error), qPrintable(error));
        QCOMPARE(countOf("PRAGMA user_version"), Db::CurrentLayoutVersion());
        QCOMPARE(countOf("SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name='IX_Navi_Unopened'"), 1);
        // The row in other case has RecFlg 0, so only u1 Number 1 counts here.
        QCOMPARE(countOf("SELECT COUNT(*) FROM T_Navi WHERE LoginId='me' AND RecFlg=1 AND UnsealingFlg=0"), 1);
        QCOMPARE(countOf("SELECT COUNT(*) FROM T_Navi"), 4);
        // The kept message counts start from the messages already stored,
        // login and auction compared as the list compares them.
        QCOMPARE(countOf("SELECT Total * 10 + Unopened FROM T_NaviCount WHERE LoginId='me' AND Aid='u1'"), 31);
        // u2/other has 1 message, and it is unopened: 1 * 10 + 1 = 11.
        QCOMPARE(countOf("SELECT Total * 10 + Unopened FROM T_NaviCount WHERE LoginId='other' AND Aid='u2'"), 11);
        // Two rows, so the 'U1'/'ME' message did not form a group of its own.
        QCOMPARE(countOf("SELECT COUNT(*) FROM T_NaviCount"), 2);
    }

    // A file of the fourth layout gets the folder index that carries each
    // message's image state in place of the plain folder index; the folder
    // read goes through it alone, and its rows are kept.
    void fourthLayoutGetsTheFolderStateIndex()
    {
        QString error;
        QVERIFY2(Db::OpenMainDatabase(m_path, &error), qPrintable(error));
        // One message in folder 000 and one in folder 001, so the folder filter has something to
        // exclude.
        execSql("INSERT INTO T_Navi (Aid, \"Number\", RecFlg, UnsealingFlg, FolderID, LoginId) VALUES ('u1', 1, 1, 0, '000', 'me')");
        execSql("INSERT INTO T_Navi (Aid, \"Number\", RecFlg, UnsealingFlg, FolderID, LoginId) VALUES ('u1', 2, 0, 0, '001', 'me')");
        Db::CloseMainDatabase();
        // Turns the file into the fourth layout: the state index is replaced by a plain index on
        // login and folder, and user_version is set to 4.
        rawExec(m_path, {"DROP INDEX IX_Navi_LoginFolderState",
                         "CREATE INDEX IX_Navi_LoginFolder ON T_Navi (LoginId, FolderID)", "PRAGMA user_version = 4"});

        QVERIFY2(Db::OpenMainDatabase(m_path, &error), qPrintable(error));
        QCOMPARE(countOf("PRAGMA user_version"), Db::CurrentLayoutVersion());
        QCOMPARE(countOf("SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name='IX_Navi_LoginFolderState'"), 1);
        QCOMPARE(countOf("SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name='IX_Navi_LoginFolder'"), 0);
        QCOMPARE(countOf("SELECT COUNT(*) FROM T_Navi"), 2);
        // Column 3 of EXPLAIN QUERY PLAN output is the plan text.
        QSqlQuery plan = Db::CreateQuery("EXPLAIN QUERY PLAN SELECT rowid, RecFlg, UnsealingFlg FROM T_Navi "
                                         "WHERE LoginId='me' AND FolderID='000'");
        Db::Exec(plan);
        QVERIFY(plan.next());
        // A covering index gives rowid, RecFlg and UnsealingFlg from the index itself, without
        // reading the table.
        QVERIFY2(plan.value(3).toString().contains(QStringLiteral("COVERING INDEX IX_Navi_LoginFolderState")),
                 qPrintable(plan.value(3).toString()));
    }

    // Whatever is done to the messages (stored, opened, moved to another
    // auction or login, deleted), the kept counts equal a fresh count.
    void keptMessageCountsFollowEveryChange()
    {
        QString error;
        QVERIFY2(Db::OpenMainDatabase(m_path, &error), qPrintable(error));
        // The counts are compared after each step; the orphan row has no LoginId, so it stays
        // outside every group until a later step gives it one.
        const QStringList steps = {
            "INSERT INTO T_Navi (Aid, \"Number\", RecFlg, UnsealingFlg, LoginId) VALUES ('a', 1, 1, 0, 'me')",
            "INSERT INTO T_Navi (Aid, \"Number\", RecFlg, UnsealingFlg, LoginId) VALUES ('a', 2, 0, 0, 'me')",
            "INSERT INTO T_Navi (Aid, \"Number\", RecFlg, UnsealingFlg, LoginId) VALUES ('A', 3, 1, 0, 'Me')",
            "INSERT INTO T_Navi (Aid, \"Number\", RecFlg, UnsealingFlg, LoginId) VALUES ('b', 1, 1, 0, 'me')",
            "INSERT INTO T_Navi (Aid, \"Number\") VALUES ('orphan', 1)",
            "UPDATE T_Navi SET UnsealingFlg=1 WHERE Aid='a' AND \"Number\"=1",
            "UPDATE T_Navi SET FolderID='001' WHERE Aid='a'",
            "UPDATE T_Navi SET Aid='b' WHERE Aid='a' AND \"Number\"=3",
            "UPDATE T_Navi SET LoginId='other' WHERE Aid='b' AND \"Number\"=1",
            "UPDATE T_Navi SET LoginId='me' WHERE Aid='orphan'",
            "DELETE FROM T_Navi WHERE Aid='a' AND \"Number\"=2",
            "UPDATE T_Navi SET RecFlg=1, UnsealingFlg=0",
            "DELETE FROM T_Navi WHERE LoginId='other'",
        };
        // Recounts from T_Navi itself; GROUP BY compares values with each column's own collation.
        const QString fresh = "SELECT LoginId, Aid, COUNT(*) AS Total, SUM(RecFlg=1 AND UnsealingFlg=0) AS Unopened "
                              "FROM T_Navi WHERE LoginId IS NOT NULL AND Aid IS NOT NULL GROUP BY LoginId, Aid";
        // Rows in the fresh count missing from T_NaviCount plus rows in T_NaviCount missing from
        // the fresh count; 0 only when both sets are equal, so a group left in T_NaviCount after
        // its last message is deleted also counts as a difference.
        const QString differences =
            "SELECT (SELECT COUNT(*) FROM (SELECT * FROM (" + fresh + ") EXCEPT SELECT LoginId, Aid, Total, Unopened FROM T_NaviCount)) "
            "+ (SELECT COUNT(*) FROM (SELECT LoginId, Aid, Total, Unopened FROM T_NaviCount EXCEPT SELECT * FROM (" + fresh + ")))";
        for (const QString &step : steps) {
            execSql(step);
            QVERIFY2(countOf(differences) == 0, qPrintable(step));
        }
        // Without this, an empty T_NaviCount and an empty fresh count would also give 0
        // differences.
        QVERIFY(countOf("SELECT COUNT(*) FROM T_NaviCount") > 0);
    }

    // A file that is not a usable Tessaly database is refused, left byte for
    // byte as it was, and the program can still open a good file afterwards.
    // The message says what is wrong, where the file is and what to do.
    void unusableFileIsRefusedAndUntouched_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("messagePart");
        QTest::addColumn<QString>("advice");
        const QString moveAway = QStringLiteral("別の場所へ移すか名前を変えてから、起動し直してください");
        const QString restore = QStringLiteral("バックアップから戻すか、別の場所へ移してから起動し直してください");
        // messagePart is a fragment the error must contain, and advice is the text it must end up
        // telling the user.
        QTest::newRow("text file") << "text" << "ではありません" << moveAway;
        QTest::newRow("other program's database") << "foreign" << "ではありません" << moveAway;
        QTest::newRow("newer layout") << "newer" << "新しい" << QStringLiteral("新しいバージョンのTessalyをお使いください");
        QTest::newRow("damaged pages") << "damaged" << "壊れて" << restore;
        QTest::newRow("table missing") << "missingTable" << "壊れて" << restore;
    }
    void unusableFileIsRefusedAndUntouched()
    {
        QFETCH(QString, kind);
        QFETCH(QString, messagePart);
        QFETCH(QString, advice);
        QString error;
        if (kind == "text") {
            QFile f(m_path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Plain text written straight to the path.
            f.write("Standard Jet DB\n not ours");
        } else if (kind == "foreign") {
            // A valid SQLite file holding only a table of its own.
            rawExec(m_path, {"CREATE TABLE notes (body TEXT)", "INSERT INTO notes VALUES ('keep me')"});
        } else {
            QVERIFY2(Db::OpenMainDatabase(m_path, &error), qPrintable(error));
            for (int i = 0; i < 200; ++i)
                execSql(QStringLiteral("INSERT INTO T_Navi (Aid, Message) VALUES ('a%1', '%2')").arg(i).arg(QString(300, 'm')));
            Db::CloseMainDatabase();
            if (kind == "newer") {
                // A layout number above any the program writes.
                rawExec(m_path, {"PRAGMA user_version = 99"});
            } else if (kind == "missingTable") {
                rawExec(m_path, {"DROP TABLE T_TabMaster"});
            } else {
                QFile f(m_path);
                QVERIFY(f.open(QIODevice::ReadWrite));
                QVERIFY(f.size() > 8192);
                // The first 100 bytes of an SQLite file are its header; writing from offset 100
                // keeps the file recognisable while damaging the pages behind it.
                f.seek(100);
                f.write(QByteArray(4000, '\xA5'));
            }
        }
        // With no -wal file, the main file holds everything, so comparing its bytes covers the
        // whole database.
        QVERIFY(!QFile::exists(m_path + "-wal"));
        const QByteArray before = fileBytes(m_path);
        QVERIFY(!before.isEmpty());

        error.clear();
        QVERIFY(!Db::OpenMainDatabase(m_path, &error));
        QVERIFY2(error.contains(messagePart), qPrintable(error));
        // The message must name the file by its absolute path inside 「」 brackets.
        QVERIFY2(error.contains(QStringLiteral("「%1」").arg(QFileInfo(m_path).absoluteFilePath())), qPrintable(error));
        QVERIFY2(error.contains(advice), qPrintable(error));
        QVERIFY(!Db::IsMainDatabaseOpen());
        // Byte for byte the same as before the refused open.
        QCOMPARE(fileBytes(m_path), before);

        // A file name per kind keeps data rows from sharing a file; opening it after the refusal
        // shows the refused open left nothing behind.
        const QString good = m_dir.filePath("good-" + kind + ".db");
        QVERIFY2(Db::OpenMainDatabase(good, &error), qPrintable(error));
        QCOMPARE(countOf("SELECT COUNT(*) FROM T_BidData"), 0);
    }

    // Damage deep inside a file that was closed cleanly is not looked for at
    // open (that would read the whole file before the window shows) but the
    // whole-file check finds it; a file the last run left unclosed is read
    // whole at open and refused.
    void damageDeepInTheFile_data()
    {
        QTest::addColumn<bool>("leftUnclosed");
        QTest::newRow("closed cleanly") << false;
        QTest::newRow("left unclosed") << true;
    }
    void damageDeepInTheFile()
    {
        QFETCH(bool, leftUnclosed);
        QString error;
        QVERIFY2(Db::OpenMainDatabase(m_path, &error), qPrintable(error));
        // An empty string means no problem was found.
        QCOMPARE(Db::CheckWholeFile(), QString());
        // The 1000 inserts run in one transaction.
        execSql("BEGIN");
        for (int i = 0; i < 1000; ++i)
            execSql(QStringLiteral("INSERT INTO T_Navi (Aid, LoginId, Message) VALUES ('a%1', 'me', '%2')").arg(i).arg(QString(300, 'm')));
        execSql("COMMIT");
        // TRUNCATE copies the log into the main file and empties the log, so the size checked
        // below reflects every row.
        execSql("PRAGMA wal_checkpoint(TRUNCATE)");
        QString damaged = m_path;
        if (leftUnclosed) {
            // A copy taken while the file is open and its log not yet folded
            // back is what a killed run leaves behind.
            execSql("INSERT INTO T_Navi (Aid, LoginId) VALUES ('last', 'me')");
            damaged = m_dir.filePath("killed.db");
            QFile::remove(damaged);
            QFile::remove(damaged + "-wal");
            QVERIFY(QFile::copy(m_path, damaged));
            QVERIFY(QFile::copy(m_path + "-wal", damaged + "-wal"));
        }
        Db::CloseMainDatabase();
        {
            QFile f(damaged);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // More than 40 blocks of 4096 bytes; the write below replaces the 4096 bytes that
            // start 10 * 4096 = 40960 bytes before the end.
            QVERIFY(f.size() > 40 * 4096);
            f.seek(f.size() - 10 * 4096);
            f.write(QByteArray(4096, '\xA5'));
        }
        if (leftUnclosed) {
            // The copy has its log still beside it, so the open reads the whole file and refuses
            // it.
            QVERIFY(!Db::OpenMainDatabase(damaged, &error));
            QVERIFY2(error.contains("壊れて"), qPrintable(error));
            return;
        }
        // A cleanly closed file still opens despite the damage; only the whole-file check reports
        // it.
        QVERIFY2(Db::OpenMainDatabase(damaged, &error), qPrintable(error));
        const QString problem = Db::CheckWholeFile();
        QVERIFY2(problem.contains("壊れて"), qPrintable(problem));
    }

    void failingStatementsThrow()
    {
        QString error;
        QVERIFY2(Db::OpenMainDatabase(m_path, &error), qPrintable(error));
        // Both a syntax error and an unknown column throw already in CreateQuery, before anything
        // is executed.
        QVERIFY_THROWS_EXCEPTION(Db::DatabaseError, Db::CreateQuery("SELEC nothing"));
        QVERIFY_THROWS_EXCEPTION(Db::DatabaseError, Db::CreateQuery("INSERT INTO T_Navi (NoSuchColumn) VALUES (1)"));
        // Yes/No columns never hold NULL.
        QSqlQuery nullFlag = Db::CreateQuery("INSERT INTO T_Navi (Aid, RecFlg) VALUES ('x', :DATA_REC_FLG)");
        nullFlag.bindValue(":DATA_REC_FLG", QVariant(QMetaType::fromType<bool>()));
        QVERIFY_THROWS_EXCEPTION(Db::DatabaseError, Db::Exec(nullFlag));
    }

    void saveNameTest()
    {
        QString error;
        QVERIFY2(Db::OpenMainDatabase(m_path, &error), qPrintable(error));
        QSqlQuery ins = Db::CreateQuery("INSERT INTO T_NaviTemplate (SaveName, NaviTemplateId, ParentId) "
                                        "VALUES (:DATA_SAVENAME, '1', '-1')");
        ins.bindValue(":DATA_SAVENAME", QStringLiteral("Bob's お礼"));
        Db::Exec(ins);
        QVERIFY(!Db::IsSaveNameFree("T_NaviTemplate", QStringLiteral("Bob's お礼")));
        // Differs only in case, so the name is still taken.
        QVERIFY(!Db::IsSaveNameFree("T_NaviTemplate", QStringLiteral("BOB's お礼")));
        // A prefix of a stored name is free: only the whole name counts.
        QVERIFY(Db::IsSaveNameFree("T_NaviTemplate", QStringLiteral("Bob's")));
        // Names are checked per table; the same name is free in another table.
        QVERIFY(Db::IsSaveNameFree("T_EvaluationTemplate", QStringLiteral("Bob's お礼")));
        // A table argument that is not a plain table name throws instead of running.
        QVERIFY_THROWS_EXCEPTION(Db::DatabaseError, Db::IsSaveNameFree("T_NaviTemplate; --", "x"));
    }

    // Identifiers: the right digits, and draws made in the same second do
    // not repeat each other (folder and tab IDs are told apart by them).
    void identifiers()
    {
        QSet<QString> drawn;
        bool leadingZero = false;
        for (int i = 0; i < 2000; ++i) {
            // Five characters with no leading zero.
            const QString tab = Db::RandomNumberText(5);
            QCOMPARE(tab.size(), 5);
            QVERIFY2(tab.at(0) != '0', qPrintable(tab));
            // Ten digits, each of which may be zero.
            const QString unique = Db::RandomDigits(10);
            QCOMPARE(unique.size(), 10);
            QVERIFY(std::all_of(unique.begin(), unique.end(), [](QChar c) { return c.isDigit(); }));
            leadingZero = leadingZero || unique.startsWith('0');
            drawn.insert(unique);
        }
        // With a first digit drawn from ten, 2000 draws with no leading zero at all would be most
        // unlikely.
        QVERIFY(leadingZero);
        // 2,000 draws of ten digits: a repeat means the sequence restarted.
        QCOMPARE(drawn.size(), 2000);
    }
};

// Runs with a QCoreApplication only; no widgets are needed.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
