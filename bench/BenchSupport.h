#pragma once
// What a benchmark against the site double starts with: a database of its
// own in a temporary folder, open as the main database, and the double
// serving the benchmark's fixture.
#include "SiteDouble.h"
#include "storage/Database.h"

#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>

namespace BenchSupport {

// False, with the reason on stderr, when either does not come up.
inline bool Start(const QTemporaryDir &dir, SiteDouble &site, const QJsonObject &fixture)
{
    QString error;
    if (!Db::OpenMainDatabase(dir.filePath(QStringLiteral("Tessaly.db")), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    if (!site.start(fixture)) {
        std::fprintf(stderr, "%s\n", qPrintable(site.errorString()));
        return false;
    }
    return true;
}

} // namespace BenchSupport
