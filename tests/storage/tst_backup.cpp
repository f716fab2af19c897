// Copies of the data: what a copy holds while another connection writes, the
// keep rule over dates, a copy stopped half way, and putting a copy back
// (refused for a damaged or foreign copy, without changing anything).
#include "StoredRows.h"
#include "core/Constants.h"
#include "storage/Backup.h"
#include "storage/Database.h"
#include "storage/IniFile.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void exec(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(db);
    QVERIFY2(q.prepare(sql), qPrintable(q.lastError().text()));
    for (const QVariant &v : values)
        q.addBindValue(v);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text() + QStringLiteral(": ") + sql));
}

// `deals` won auctions of buyer_1 with `messagesEach` navi messages each, the
// auction IDs beginning with `prefix`, in one transaction.
void fill(QSqlDatabase db, const QString &prefix, int deals, int messagesEach)
{
    QVERIFY(db.transaction());
    for (int d = 0; d < deals; ++d) {
        const QString aid = prefix + QString::number(d);
        exec(db, QStringLiteral("INSERT INTO T_BidData(Aid,Title,DisplayId,LoginId,[Index]) VALUES(?,?,?,'buyer_1',?)"),
             {aid, QStringLiteral("落札品 %1 の説明をここに書きます").arg(d), QStringLiteral("seller_%1").arg(d % 7), d});
        for (int m = 1; m <= messagesEach; ++m)
            exec(db, QStringLiteral("INSERT INTO T_Navi(Aid,[Number],Message,RecFlg,LoginId,DisplayId,FolderID) "
                                    "VALUES(?,?,?,?,'buyer_1',?,'000')"),
                 {aid, m, QStringLiteral("お取引ありがとうございます。メッセージ %1 です。").arg(m).repeated(4), m % 2,
                  QStringLiteral("seller_%1").arg(d % 7)});
    }
    QVERIFY(db.commit());
}

QByteArray fileDigest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("(none)");
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}

// Every file under `folder` with its digest: what a refused restore must
// leave exactly as it was.
QStringList treeOf(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out << QDir(folder).relativeFilePath(path) + QLatin1Char(' ')
                + (QFileInfo(path).isDir() ? QByteArray("dir") : fileDigest(path));
    }
    out.sort();
    return out;
}

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT

    QTemporaryDir *m_dir = nullptr;
    QString m_previousDir;

    QString data() const { return m_dir->filePath(QStringLiteral("data")); }
    QString backups() const { return QDir(data()).filePath(QStringLiteral("backup")); }
    QString live() const { return QDir(data()).filePath(QStringLiteral("Tessaly.db")); }

    // Opens the database of a fresh data folder (the working directory).
    void openFresh()
    {
        delete m_dir;
        m_dir = new QTemporaryDir;
        QDir().mkpath(data());
        QDir::setCurrent(data());
        Tessaly::InitConstants();
        QString error;
        QVERIFY2(Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &error), qPrintable(error));
    }

    Backup::TakeInput input(Backup::Kind kind = Backup::Kind::Manual) const
    {
        Backup::TakeInput in;
        in.databasePath = Tessaly::DatabaseFilePath();
        in.settingsPath = Tessaly::SettingFilePath();
        in.folder = backups();
        in.kind = kind;
        return in;
    }

    // Every row of the database file at `path`, read from a copy of it so the
    // file itself is not touched. The main database is open again afterwards.
    QString rowsOf(const QString &path)
    {
        Db::CloseMainDatabase();
        const QString look = m_dir->filePath(QStringLiteral("look.db"));
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(look + QLatin1String(suffix));
        if (!QFile::copy(path, look))
            return QStringLiteral("(cannot copy %1)").arg(path);
        QString error, rows;
        if (Db::OpenMainDatabase(look, &error))
            rows = TestSupport::StoredRows();
        else
            rows = error;
        Db::CloseMainDatabase();
        Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &error);
        return rows;
    }

private slots:
    void initTestCase() { m_previousDir = QDir::currentPath(); }
    void cleanup()
    {
        Db::CloseMainDatabase();
        QDir::setCurrent(m_previousDir);
        delete m_dir;
        m_dir = nullptr;
    }

    void keepRule_data()
    {
        QTest::addColumn<QStringList>("taken");  // yyyy-MM-dd, any order
        QTest::addColumn<int>("keepNewest");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QStringList>("kept");

        QTest::newRow("fewer than N: all stay")
            << QStringList{"2025-06-01", "2025-06-03", "2025-06-02"} << 10 << "2025-06-10"
            << QStringList{"2025-06-01", "2025-06-02", "2025-06-03"};
        QStringList june;
        for (int d = 1; d <= 20; ++d)
            june << QStringLiteral("2025-06-%1").arg(d, 2, 10, QLatin1Char('0'));
        QTest::newRow("every day of one month: the newest N")
            << june << 5 << "2025-06-20"
            << QStringList{"2025-06-16", "2025-06-17", "2025-06-18", "2025-06-19", "2025-06-20"};
        QTest::newRow("the newest of each month, not the oldest")
            << QStringList{"2025-03-02", "2025-03-30", "2025-03-15", "2025-05-01", "2025-05-31", "2025-06-01"} << 1
            << "2025-06-02" << QStringList{"2025-03-30", "2025-05-31", "2025-06-01"};
        QStringList weekly;
        for (QDate d(2024, 1, 3); d <= QDate(2025, 6, 25); d = d.addDays(7))
            weekly << d.toString(Qt::ISODate);
        // Twelve months up to June 2025: July 2024 .. June 2025; the newest
        // three weeks fall in June.
        QTest::newRow("weekly for a year and a half: N plus one per month for a year")
            << weekly << 3 << "2025-06-26"
            << QStringList{"2024-07-31", "2024-08-28", "2024-09-25", "2024-10-30", "2024-11-27", "2024-12-25",
                           "2025-01-29", "2025-02-26", "2025-03-26", "2025-04-30", "2025-05-28", "2025-06-11",
                           "2025-06-18", "2025-06-25"};
        QTest::newRow("alone in a month more than a year ago: removed")
            << QStringList{"2024-04-10", "2024-05-10", "2024-07-10", "2025-06-01"} << 1 << "2025-06-15"
            << QStringList{"2024-07-10", "2025-06-01"};
        QTest::newRow("a month without copies keeps nothing else")
            << QStringList{"2025-01-05", "2025-01-20", "2025-04-02", "2025-04-03", "2025-04-04"} << 2 << "2025-04-04"
            << QStringList{"2025-01-20", "2025-04-03", "2025-04-04"};
        QTest::newRow("N of 1 on one day") << QStringList{"2025-06-01", "2025-06-01"} << 1 << "2025-06-01"
                                           << QStringList{"2025-06-01"};
    }
    void keepRule()
    {
        QFETCH(QStringList, taken);
        QFETCH(int, keepNewest);
        QFETCH(QString, now);
        QFETCH(QStringList, kept);
        QVector<QDateTime> dates;
        for (int i = 0; i < taken.size(); ++i)
            dates << QDateTime(QDate::fromString(taken.at(i), Qt::ISODate), QTime(12, 0, i));
        const QVector<bool> keep =
            Backup::KeepRule(dates, keepNewest, QDateTime(QDate::fromString(now, Qt::ISODate), QTime(23, 0)));
        QStringList found;
        for (int i = 0; i < taken.size(); ++i)
            if (keep.at(i))
                found << taken.at(i);
        found.sort();
        QCOMPARE(found, kept);
    }

    // Another connection commits between every step of the copy: the copy
    // holds the data of the moment it began, whole, and the writes go on.
    void copyDuringWritesOfAnotherConnection()
    {
        openFresh();
        fill(Db::MainConnection(), QStringLiteral("a"), 300, 6);
        const QString atStart = TestSupport::StoredRows();

        QSqlDatabase writer = Db::OpenOwnConnection(QStringLiteral("writer"));
        int commits = 0;
        Backup::TakeInput in = input();
        in.pagesPerStep = 2;
        in.betweenSteps = [&] {
            // A new deal with its messages, an edit and a removal, at once.
            QVERIFY(writer.transaction());
            exec(writer, QStringLiteral("INSERT INTO T_BidData(Aid,LoginId,Title) VALUES(?, 'buyer_1', '新着')"),
                 {QStringLiteral("w%1").arg(commits)});
            exec(writer, QStringLiteral("INSERT INTO T_Navi(Aid,[Number],Message,RecFlg,LoginId) VALUES(?,1,'本文',1,'buyer_1')"),
                 {QStringLiteral("w%1").arg(commits)});
            exec(writer, QStringLiteral("UPDATE T_BidData SET Remarks=? WHERE Aid='a1'"), {QString::number(commits)});
            exec(writer, QStringLiteral("DELETE FROM T_Navi WHERE rowid=(SELECT MIN(rowid) FROM T_Navi)"));
            QVERIFY(writer.commit());
            ++commits;
        };
        const Backup::TakeResult r = Backup::Take(in);
        writer = QSqlDatabase();
        Db::CloseOwnConnection(QStringLiteral("writer"));
        QVERIFY2(r.ok, qPrintable(r.message));
        QVERIFY2(commits > 20, "the writer did not write while the copy was taken");

        QCOMPARE(r.copy.deals, 300);
        QCOMPARE(r.copy.messages, 1800);
        QCOMPARE(rowsOf(QDir(r.copy.folder).filePath(QStringLiteral("Tessaly.db"))), atStart);
        QVERIFY(TestSupport::StoredRows() != atStart);
        // What the program lists: the one copy, with its counts.
        const QVector<Backup::Copy> listed = Backup::List(backups());
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().folder, r.copy.folder);
        QCOMPARE(listed.first().deals, 300);
        QCOMPARE(listed.first().messages, 1800);
    }

    // A copy holds setting.ini as it is; older copies go by the keep rule only
    // once the new one is in place; a copy told to stop leaves nothing.
    void copiesKeptAndStopped()
    {
        openFresh();
        fill(Db::MainConnection(), QStringLiteral("a"), 40, 2);
        IniFile ini;
        ini.WriteString(QStringLiteral("Main"), QStringLiteral("LoginId"), QStringLiteral("buyer_1"));

        // Six copies on six days of May, then one in June with N = 3.
        Backup::TakeInput in = input(Backup::Kind::Automatic);
        in.keepNewest = 3;
        for (int day = 1; day <= 6; ++day) {
            in.now = QDateTime(QDate(2025, 5, day), QTime(21, 0));
            QVERIFY(Backup::Take(in).ok);
        }
        QCOMPARE(Backup::List(backups()).size(), 3);
        QVERIFY(!Backup::AutomaticDue(backups(), QDate(2025, 5, 6)));
        QVERIFY(Backup::AutomaticDue(backups(), QDate(2025, 6, 1)));
        in.now = QDateTime(QDate(2025, 6, 1), QTime(9, 30, 5));
        const Backup::TakeResult june = Backup::Take(in);
        QVERIFY(june.ok);
        QCOMPARE(QFileInfo(june.copy.folder).fileName(), QStringLiteral("2025-06-01_093005_auto"));
        QCOMPARE(fileDigest(QDir(june.copy.folder).filePath(QStringLiteral("setting.ini"))),
                 fileDigest(Tessaly::SettingFilePath()));
        QStringList names;
        for (const Backup::Copy &c : Backup::List(backups()))
            names << QFileInfo(c.folder).fileName();
        QCOMPARE(names, (QStringList{"2025-06-01_093005_auto", "2025-05-06_210000_auto", "2025-05-05_210000_auto"}));
        QCOMPARE(june.removed.size(), 1);

        // Stopped half way: nothing new, nothing removed, nothing left over.
        std::atomic_bool stop{false};
        Backup::TakeInput halted = input();
        halted.keepNewest = 1;
        halted.stop = &stop;
        halted.pagesPerStep = 1;
        halted.betweenSteps = [&] { stop = true; };
        const QStringList before = treeOf(backups());
        const Backup::TakeResult r = Backup::Take(halted);
        QVERIFY(!r.ok);
        QVERIFY(r.stopped);
        QVERIFY2(r.message.contains(QStringLiteral("以前のバックアップはそのまま")), qPrintable(r.message));
        QCOMPARE(treeOf(backups()), before);
    }

    // Closing waits only for the copy to be written, within its deadline; the
    // check follows at the next start, and a copy that cannot be written in
    // time is stopped and says so.
    void copyAtCloseIsCheckedLater()
    {
        openFresh();
        fill(Db::MainConnection(), QStringLiteral("a"), 200, 4);
        Backup::TakeInput in = input(Backup::Kind::Automatic);
        const Backup::TakeResult written = Backup::WriteWithin(in, 60000);
        QVERIFY2(written.ok, qPrintable(written.message));
        QVERIFY(written.copy.folder.endsWith(QStringLiteral(".unchecked")));
        QVERIFY(Backup::List(backups()).isEmpty());             // not a copy yet
        QVERIFY(!Backup::AutomaticDue(backups(), QDate::currentDate()));  // but the day has one

        // A second one, damaged before its check, is not kept.
        in.kind = Backup::Kind::Manual;
        const Backup::TakeResult damaged = Backup::Write(in);
        QVERIFY(damaged.ok);
        QFile f(QDir(damaged.copy.folder).filePath(QStringLiteral("Tessaly.db")));
        QVERIFY(f.resize(f.size() / 2));
        const QVector<Backup::TakeResult> settled = Backup::SettlePending(backups(), 10);
        QCOMPARE(settled.size(), 2);
        QVERIFY(settled.at(0).ok);
        QCOMPARE(settled.at(0).copy.deals, 200);
        QVERIFY(!settled.at(1).ok);
        QVERIFY2(settled.at(1).message.contains(QStringLiteral("壊れていました")), qPrintable(settled.at(1).message));
        QCOMPARE(QDir(backups()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{QFileInfo(settled.at(0).copy.folder).fileName()});

        // A slow copy (a page at a time, each step held up a little) that is
        // past its deadline at once.
        in.pagesPerStep = 1;
        in.betweenSteps = [] { QThread::msleep(1); };
        const Backup::TakeResult late = Backup::WriteWithin(in, 0);
        QVERIFY(!late.ok);
        QVERIFY2(late.message.contains(QStringLiteral("終わらなかった")), qPrintable(late.message));
        QTRY_COMPARE(QDir(backups()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
        QCOMPARE(Backup::List(backups()).size(), 1);
    }

    void damagedCopyIsRefused_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("words");
        QTest::newRow("pages overwritten") << "overwrite" << "壊れている";
        QTest::newRow("cut short") << "truncate" << "壊れている";
        QTest::newRow("another program's database") << "foreign" << "Tessalyのデータベースではありません";
        QTest::newRow("database missing") << "missing" << "ありません";
    }
    // A damaged copy is refused before anything happens: the live data, the
    // copies and the data folder stay exactly as they were.
    void damagedCopyIsRefused()
    {
        QFETCH(QString, damage);
        QFETCH(QString, words);
        openFresh();
        fill(Db::MainConnection(), QStringLiteral("a"), 300, 6);
        const Backup::TakeResult taken = Backup::Take(input());
        QVERIFY(taken.ok);
        const QString copied = QDir(taken.copy.folder).filePath(QStringLiteral("Tessaly.db"));
        QFile f(copied);
        if (damage == QLatin1String("overwrite")) {
            QVERIFY(f.open(QIODevice::ReadWrite));
            for (qint64 at = f.size() / 3; at < f.size() * 2 / 3; at += 4096 * 5) {
                f.seek(at);
                f.write(QByteArray(4096, '\x5a'));
            }
            f.close();
        } else if (damage == QLatin1String("truncate")) {
            QVERIFY(f.resize(f.size() / 2));
        } else if (damage == QLatin1String("foreign")) {
            QVERIFY(f.remove());
            {
                QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
                other.setDatabaseName(copied);
                QVERIFY(other.open());
                exec(other, QStringLiteral("CREATE TABLE T_BidData(Aid TEXT)"));
                exec(other, QStringLiteral("PRAGMA user_version=3"));
                other.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("other"));
        } else {
            QVERIFY(f.remove());
        }
        const QVector<Backup::Copy> listed = Backup::List(backups());
        Backup::Copy chosen = taken.copy;
        for (const Backup::Copy &c : listed)
            if (c.folder == taken.copy.folder)
                chosen = c;

        fill(Db::MainConnection(), QStringLiteral("b"), 5, 1);
        const QStringList before = treeOf(data());
        Backup::RestoreInput in;
        in.chosen = chosen;
        in.dataFolder = data();
        in.backupFolder = backups();
        const Backup::RestoreResult r = Backup::PrepareRestore(in);
        QVERIFY(!r.ok);
        QVERIFY2(r.message.contains(words), qPrintable(r.message));
        QVERIFY2(r.message.contains(QStringLiteral("今のデータはそのまま")), qPrintable(r.message));
        QCOMPARE(treeOf(data()), before);
        QVERIFY(!Backup::RestorePending(data()));
    }

    // A copy put back: prepared while the program runs (the current data
    // kept as one more copy), completed at the next start.
    void restoreRoundTrip()
    {
        openFresh();
        fill(Db::MainConnection(), QStringLiteral("a"), 50, 3);
        IniFile ini;
        ini.WriteString(QStringLiteral("Main"), QStringLiteral("LoginId"), QStringLiteral("old_login"));
        const Backup::TakeResult taken = Backup::Take(input());
        QVERIFY(taken.ok);
        const QString thenRows = TestSupport::StoredRows();

        fill(Db::MainConnection(), QStringLiteral("b"), 20, 2);
        ini.WriteString(QStringLiteral("Main"), QStringLiteral("LoginId"), QStringLiteral("new_login"));
        Backup::Options options;
        options.folder = backups();
        options.keepNewest = 7;
        Backup::WriteOptions(ini, options);
        const QString nowRows = TestSupport::StoredRows();

        Backup::RestoreInput in;
        in.chosen = Backup::List(backups()).first();
        in.dataFolder = data();
        in.backupFolder = backups();
        const Backup::RestoreResult r = Backup::PrepareRestore(in);
        QVERIFY2(r.ok, qPrintable(r.message));
        QVERIFY(Backup::RestorePending(data()));
        QCOMPARE(TestSupport::StoredRows(), nowRows);  // nothing live changed yet
        QCOMPARE(r.keptCurrent.kind, Backup::Kind::BeforeRestore);
        QCOMPARE(rowsOf(QDir(r.keptCurrent.folder).filePath(QStringLiteral("Tessaly.db"))), nowRows);

        Db::CloseMainDatabase();
        const QString said = Backup::CompleteRestore(data());
        QVERIFY2(said.contains(QStringLiteral("戻しました")), qPrintable(said));
        QVERIFY(!Backup::RestorePending(data()));
        QVERIFY(!QFileInfo::exists(live() + QStringLiteral(".replaced")));
        QString error;
        QVERIFY2(Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &error), qPrintable(error));
        QCOMPARE(TestSupport::StoredRows(), thenRows);
        IniFile after;
        QCOMPARE(after.ReadString(QStringLiteral("Main"), QStringLiteral("LoginId"), QString()), QStringLiteral("old_login"));
        QCOMPARE(Backup::ReadOptions(after).keepNewest, 7);
        QCOMPARE(Backup::TakeNotices(after), QStringList{said});
        QVERIFY(Backup::TakeNotices(after).isEmpty());
        // A second start finds nothing to do.
        Db::CloseMainDatabase();
        QCOMPARE(Backup::CompleteRestore(data()), QString());
    }

    // The last run ended without closing the database after the restore was
    // prepared: what its log holds is kept as one more copy before the swap.
    void restoreAfterAnUncleanEndKeepsTheLog()
    {
        openFresh();
        fill(Db::MainConnection(), QStringLiteral("a"), 30, 2);
        const Backup::TakeResult taken = Backup::Take(input());
        QVERIFY(taken.ok);
        Backup::RestoreInput in;
        in.chosen = Backup::List(backups()).first();
        in.dataFolder = data();
        in.backupFolder = backups();
        QVERIFY(Backup::PrepareRestore(in).ok);
        // Written after the restore was prepared, and still only in the log
        // when the run ends: the files as a killed run leaves them.
        fill(Db::MainConnection(), QStringLiteral("late"), 3, 1);
        const QString lateRows = TestSupport::StoredRows();
        const QString image = m_dir->filePath(QStringLiteral("image"));
        QDir().mkpath(image);
        for (const char *suffix : {"", "-wal", "-shm"})
            QVERIFY(QFile::copy(live() + QLatin1String(suffix), QDir(image).filePath(QStringLiteral("Tessaly.db")) + QLatin1String(suffix)));
        Db::CloseMainDatabase();
        for (const char *suffix : {"", "-wal", "-shm"}) {
            QFile::remove(live() + QLatin1String(suffix));
            QVERIFY(QFile::copy(QDir(image).filePath(QStringLiteral("Tessaly.db")) + QLatin1String(suffix), live() + QLatin1String(suffix)));
        }
        QVERIFY(QFileInfo(live() + QStringLiteral("-wal")).size() > 0);

        QVERIFY(Backup::CompleteRestore(data()).contains(QStringLiteral("戻しました")));
        QVERIFY(!QFileInfo::exists(live() + QStringLiteral("-wal")));
        const QVector<Backup::Copy> copies = Backup::List(backups());
        QCOMPARE(copies.size(), 3);  // the chosen one, the one kept when prepared, the log's
        QCOMPARE(copies.first().kind, Backup::Kind::BeforeRestore);
        QCOMPARE(rowsOf(QDir(copies.first().folder).filePath(QStringLiteral("Tessaly.db"))), lateRows);
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
