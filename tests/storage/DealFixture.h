#pragma once
// Rows for the tests of the deal tables: a fresh database in a temporary
// folder and one-line inserts of auctions, messages and folders.
#include <QDir>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

#include "core/Constants.h"
#include "storage/Database.h"

namespace DealFixture {

// A new Tessaly.db in a temporary folder, open as the main database while
// this object lives.
class ScratchDatabase
{
public:
    ScratchDatabase()
    {
        QDir::setCurrent(m_dir.path());
        Tessaly::InitConstants();
        m_open = m_dir.isValid() && Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &m_error);
    }
    ~ScratchDatabase() { Db::CloseMainDatabase(); }
    bool isOpen() const { return m_open; }
    const QString &error() const { return m_error; }

private:
    QTemporaryDir m_dir;
    QString m_error;
    bool m_open = false;
};

// A new scratch database in `db` (the one before it closed); false, with the
// reason, when it does not open.
inline bool OpenFresh(std::unique_ptr<ScratchDatabase> &db)
{
    db.reset();
    db = std::make_unique<ScratchDatabase>();
    if (!db->isOpen())
        qWarning("%s", qPrintable(db->error()));
    return db->isOpen();
}

// INSERT INTO table (keys…) VALUES (values…), every value bound.
inline void insertRow(const QString &table, const QVariantMap &row)
{
    QStringList columns, names;
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        columns << QLatin1Char('"') + it.key() + QLatin1Char('"');
        names << QStringLiteral(":V%1").arg(names.size());
    }
    QSqlQuery q = Db::CreateQuery(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(','), names.join(',')));
    int i = 0;
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        q.bindValue(QStringLiteral(":V%1").arg(i++), it.value());
    Db::Exec(q);
}

inline void auction(const QString &aid, const QString &login, const QVariantMap &more = {})
{
    QVariantMap row{{QStringLiteral("Aid"), aid},
                    {QStringLiteral("LoginId"), login},
                    {QStringLiteral("DisplayId"), QStringLiteral("seller-") + aid},
                    {QStringLiteral("Title"), QStringLiteral("title ") + aid}};
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        row.insert(it.key(), it.value());
    insertRow(QStringLiteral("T_BidData"), row);
}

// A message of `aid`: received ones start unopened unless `opened`.
inline void message(const QString &aid, int number, const QString &login, const QString &folder,
                    bool received = true, bool opened = false)
{
    insertRow(QStringLiteral("T_Navi"),
              {{QStringLiteral("Aid"), aid},
               {QStringLiteral("WriteId"), received ? QStringLiteral("seller-") + aid : login},
               {QStringLiteral("Number"), number},
               {QStringLiteral("Subject"), QStringLiteral("subject %1").arg(number)},
               {QStringLiteral("Message"), QStringLiteral("text %1 of %2").arg(number).arg(aid)},
               {QStringLiteral("WriteDate"), QStringLiteral("2024/05/01 10:%1").arg(number % 60, 2, 10, QLatin1Char('0'))},
               {QStringLiteral("RecFlg"), received},
               {QStringLiteral("NewFlg"), received},
               {QStringLiteral("UnsealingFlg"), opened},
               {QStringLiteral("FolderID"), folder},
               {QStringLiteral("LoginId"), login},
               {QStringLiteral("DisplayId"), QStringLiteral("seller-") + aid}});
}

// The first column of the first row of `sql`, with ":L", ":A" … bound from `binds`.
inline QVariant value(const QString &sql, const QVariantMap &binds = {})
{
    QSqlQuery q = Db::CreateQuery(sql);
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), it.value());
    Db::Exec(q);
    return q.next() ? q.value(0) : QVariant();
}

// Every row of a column, in the order `sql` gives.
inline QStringList column(const QString &sql, const QVariantMap &binds = {})
{
    QSqlQuery q = Db::CreateQuery(sql);
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), it.value());
    Db::Exec(q);
    QStringList out;
    while (q.next())
        out << (q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString());
    return out;
}

inline void emptyTables()
{
    for (const char *t : {"T_BidData", "T_Navi", "T_NaviFolderMaster", "T_TabMaster", "T_DisplayMaster"}) {
        QSqlQuery q(Db::MainConnection());
        q.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    }
    QSqlQuery q(Db::MainConnection());
    q.exec(QStringLiteral("DROP TRIGGER IF EXISTS fail_midway"));
}

// Makes every write of T_BidData (or T_Navi …) touching auction `aid` fail, to
// break a change in the middle.
inline void failWritesOf(const QString &table, const QString &aid)
{
    QSqlQuery q(Db::MainConnection());
    q.exec(QStringLiteral("CREATE TRIGGER fail_midway BEFORE UPDATE ON %1 WHEN OLD.Aid='%2' "
                          "BEGIN SELECT RAISE(ABORT,'broken on purpose'); END")
               .arg(table, aid));
}

} // namespace DealFixture
