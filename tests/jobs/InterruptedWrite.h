#pragma once
// What the crash and full-disk tests share: a data folder in the state
// before one of the writes of WriteScenarios.h, the stored state read back
// (every row of every table, and setting.ini's bytes), the state after the
// write computed in this process, and the write driver run as a child.
#include "StoredRows.h"
#include "WriteScenarios.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <chrono>
#include <csignal>
#include <thread>

namespace InterruptedWrite {

// The stored data of a data folder.
struct State
{
    bool opens = false;      // the program can open the database
    QString openError;
    QString integrity;       // PRAGMA integrity_check
    QByteArray database;     // digest of every row of every table
    QByteArray settings;     // setting.ini as it is ("(none)" when missing)

    bool operator==(const State &o) const
    {
        return opens == o.opens && integrity == o.integrity && database == o.database && settings == o.settings;
    }
};

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

inline void copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QString &name : QDir(to).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(to + QLatin1Char('/') + name);
    for (const QString &name : QDir(from).entryList(QDir::Files | QDir::Hidden))
        QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name);
}

// Opens the database of the data folder `folder` the way the program does,
// reads it and closes it again. The working directory becomes `folder`.
inline State read(const QString &folder)
{
    QDir::setCurrent(folder);
    Tessaly::InitConstants();
    State s;
    s.settings = fileBytes(Tessaly::SettingFilePath());
    s.opens = Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &s.openError);
    if (!s.opens)
        return s;
    {
        QSqlQuery check = Db::CreateQuery(QStringLiteral("PRAGMA integrity_check"));
        Db::Exec(check);
        QStringList lines;
        while (check.next())
            lines << check.value(0).toString();
        s.integrity = lines.join(QLatin1Char('\n'));

        QCryptographicHash hash(QCryptographicHash::Sha256);
        QSqlQuery names = Db::CreateQuery(QStringLiteral(
            "SELECT type || ':' || name || ':' || ifnull(sql, '') FROM sqlite_master ORDER BY type, name"));
        Db::Exec(names);
        while (names.next())
            hash.addData(names.value(0).toString().toUtf8());
        hash.addData(TestSupport::StoredRows().toUtf8());
        for (const char *pragma : {"PRAGMA user_version", "PRAGMA application_id"}) {
            QSqlQuery q = Db::CreateQuery(QString::fromLatin1(pragma));
            Db::Exec(q);
            if (q.next())
                hash.addData(q.value(0).toString().toUtf8());
        }
        s.database = hash.result().toHex();
    }
    Db::CloseMainDatabase();
    return s;
}

// A data folder in the state before the write of `scenario`.
inline bool makeBefore(const QString &scenario, const QString &folder, QString *error)
{
    QDir::setCurrent(folder);
    const bool ok = WriteScenario::PrepareBefore(scenario, error);
    Db::CloseMainDatabase();
    return ok;
}

// The state of `before` after the write, made in this process in `scratch`;
// *writeMs: how long the write took.
inline State after(const QString &scenario, const QString &before, const QString &scratch, qint64 *writeMs,
                   QString *message)
{
    copyFolder(before, scratch);
    QDir::setCurrent(scratch);
    Tessaly::InitConstants();
    if (scenario != QLatin1String("open")) {
        QString error;
        if (!Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &error)) {
            *message = error;
            return State();
        }
    }
    const std::function<QString()> write = WriteScenario::Write(scenario);
    QElapsedTimer clock;
    clock.start();
    *message = write();
    *writeMs = clock.elapsed();
    Db::CloseMainDatabase();
    return read(scratch);
}

// The write driver on `folder`, started; it has printed "WRITING" when this
// returns true.
inline bool startDriver(QProcess &driver, const QString &scenario, const QString &folder,
                        const QStringList &extra = {})
{
    driver.setProcessChannelMode(QProcess::SeparateChannels);
    driver.start(QStringLiteral(TESSALY_WRITEDRIVER_EXE), QStringList{scenario, folder} + extra);
    if (!driver.waitForStarted(10000))
        return false;
    QByteArray out;
    while (!out.contains("WRITING\n")) {
        if (!driver.waitForReadyRead(20000))
            return false;
        out += driver.readAllStandardOutput();
    }
    return true;
}

// What the driver said after "WRITING": "ok", or the failure's message.
inline QString driverResult(QProcess &driver)
{
    driver.waitForFinished(60000);
    const QString out = QString::fromUtf8(driver.readAllStandardOutput());
    const int at = out.indexOf(QStringLiteral("RESULT "));
    if (at < 0)
        return QStringLiteral("(no result) ") + QString::fromUtf8(driver.readAllStandardError());
    QString result = out.mid(at + 7).trimmed();
    if (result.startsWith(QLatin1String("fail ")))
        result = result.mid(5);
    return result;
}

// The rounds of kills a test makes and the seed of their randomness
// (TESSALY_KILL_ROUNDS, TESSALY_KILL_SEED repeats the kills of an earlier run).
inline int killRounds()
{
    const int asked = qEnvironmentVariableIntValue("TESSALY_KILL_ROUNDS");
    return asked > 0 ? asked : 8;
}
inline quint32 killSeed()
{
    return qEnvironmentVariableIsSet("TESSALY_KILL_SEED") ? quint32(qEnvironmentVariableIntValue("TESSALY_KILL_SEED"))
                                                          : QRandomGenerator::system()->generate();
}

// The driver on `folder`, killed once it has written for a moment drawn
// from 0 to 1.2 times `driverMs` (anywhere in the write, and a little past
// its end). *how says when; true when the kill found it still running.
inline bool killAtRandomMoment(const QString &scenario, const QString &folder, qint64 driverMs,
                               QRandomGenerator &random, QString *how)
{
    QProcess driver;
    if (!startDriver(driver, scenario, folder)) {
        *how = QStringLiteral("the driver did not start");
        return false;
    }
    const qint64 delayUs = qint64(random.bounded(double(driverMs) * 1200.0));
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
    ::kill(pid_t(driver.processId()), SIGKILL);
    driver.waitForFinished(20000);
    *how = QStringLiteral("killed %1 us into the write").arg(delayUs);
    return driver.exitStatus() == QProcess::CrashExit;
}

// The environment that preloads the kill shim into the driver.
inline QProcessEnvironment shimEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TESSALY_KILLSHIM_LIB));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0:detect_leaks=0"));
    return env;
}

// How many steps on the disk the whole write on `folder` takes (it is done);
// 0, with the driver's words in *result, when it did not end with "ok".
inline int countDiskSteps(const QString &scenario, const QString &folder, QString *result)
{
    QProcess counting;
    QProcessEnvironment env = shimEnvironment();
    env.insert(QStringLiteral("TESSALY_COUNT_IO"), QStringLiteral("1"));
    counting.setProcessEnvironment(env);
    if (!startDriver(counting, scenario, folder)) {
        *result = QStringLiteral("the driver did not start");
        return 0;
    }
    *result = driverResult(counting);
    const QString counted = QString::fromUtf8(counting.readAllStandardError());
    return *result == QLatin1String("ok") ? counted.section(QStringLiteral("IO "), 1, 1).trimmed().toInt() : 0;
}

// The driver on `folder`, killed at its `step`-th step on the disk (a write
// there cut short); true when it died there.
inline bool killAtDiskStep(const QString &scenario, const QString &folder, int step)
{
    QProcess driver;
    QProcessEnvironment env = shimEnvironment();
    env.insert(QStringLiteral("TESSALY_KILL_AT_IO"), QString::number(step));
    driver.setProcessEnvironment(env);
    if (!startDriver(driver, scenario, folder))
        return false;
    driver.waitForFinished(60000);
    return driver.exitStatus() == QProcess::CrashExit;
}

} // namespace InterruptedWrite
