#pragma once
// What the crash and full-disk tests share: a data folder in the state
// before one of the writes of WriteScenarios.h, the stored state read back
// (every row of every table, and setting.ini's bytes), the state after the
// write computed in this process, and the write driver run as a child.
#include "StoredRows.h"
#include "WriteScenarios.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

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

} // namespace InterruptedWrite
