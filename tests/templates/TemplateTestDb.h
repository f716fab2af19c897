#pragma once
// Helpers of the template tests: a fresh database and statements with
// positional values.
#include "storage/Database.h"

#include <QFile>
#include <QSqlQuery>
#include <QtTest>

namespace TemplateTestDb {

// The login the fixtures store their auctions under.
inline QString Login()
{
    return QStringLiteral("me_login");
}

// Opens a new, empty database at `path` as the main database.
inline void OpenFresh(const QString &path)
{
    QFile::remove(path);
    QString error;
    QVERIFY2(Db::OpenMainDatabase(path, &error), qPrintable(error));
}

inline void Exec(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q = Db::CreateQuery(sql);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    Db::Exec(q);
}

} // namespace TemplateTestDb
