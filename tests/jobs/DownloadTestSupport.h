#pragma once
// Helpers shared by the download tests: a page fetched the way the jobs do,
// and a fresh database with one recorded seller name.
#include "site/Html.h"
#include "storage/Database.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QString>

namespace DownloadTestSupport {

// The page at the address in CP932, empty when the fetch failed.
inline QByteArray Fetch(const QString &url)
{
    html page;
    page.Get(url);
    page.ToShiftJis();
    return page.PageText();
}

// Opens a new Tessaly.db in `folder` as the main database and records one
// seller's name. False with *error when it does not open.
inline bool OpenFreshDatabase(const QString &folder, const QString &sellerId, const QString &sellerName,
                              QString *error)
{
    const QString path = QDir(folder).filePath(QStringLiteral("Tessaly.db"));
    QFile::remove(path);
    if (!Db::OpenMainDatabase(path, error))
        return false;
    QSqlQuery q = Db::CreateQuery(QStringLiteral("INSERT INTO T_DisplayMaster(Id,Name) VALUES(:i,:n)"));
    q.bindValue(QStringLiteral(":i"), sellerId);
    q.bindValue(QStringLiteral(":n"), sellerName);
    Db::Exec(q);
    return true;
}

// Runs the query and gives each result row as its columns joined by "|".
inline QStringList RowsAsText(QSqlQuery &q)
{
    Db::Exec(q);
    QStringList out;
    while (q.next()) {
        QStringList fields;
        for (int i = 0; i < q.record().count(); ++i)
            fields << q.value(i).toString();
        out << fields.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace DownloadTestSupport
