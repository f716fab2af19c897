#pragma once
// The maker's update folder as the double plays it: "version.txt" and the
// published update file, shaped by the fixture's "update" switches:
//
//   "update": {
//     "newer": true,          version.txt announces a program newer than any real one
//     "newerDatabase": true,  ... and a newer database layout
//     "exeVersion": "1.19", "mdbVersion": "2",   the announced versions as given
//     "withoutAsking": true,  third line "Update=1": take the update without asking
//     "wrongChecksum": true,  the fourth line names another file's SHA-256
//     "noChecksum": true,     no fourth line
//     "noAnswer": true,       version.txt never answers
//     "cutOff": true,         the update file stops halfway (its length announced in full)
//     "size": 262144          bytes of the update file (made up, with NUL bytes in it)
//   }
//
// Without "update" the folder announces "version" (a fixture text) or the
// program's own version, and offers nothing.
#include "HttpServer.h"

#include <QJsonObject>

namespace sitedouble {

HttpResponse versionText(const QJsonObject &fixture);
HttpResponse updateFile(const QJsonObject &fixture);

// The update switches named on the command line ("newer,withoutAsking"), as
// the fixture's "update" object.
QJsonObject updateSwitches(const QString &commaSeparated);

} // namespace sitedouble
