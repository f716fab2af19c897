#pragma once
// How often each user icon is in use, and letting go of removed icons: the
// rows (T_BidData, of every login and deleted ones included) and navi
// templates (T_NaviTemplate) that refer to an icon by its stored path.
#include <QString>
#include <QStringList>

#include "storage/UserWrite.h"

namespace IconUseTable {

enum class Kind { BidRows, NaviTemplates };

// Records whose IconFilePath equals the stored path.
int UseCount(Kind kind, const QString &storedPath);
// Empties IconFilePath of every record using one of the stored paths, inside
// the caller's transaction; the rows written. Throws Db::DatabaseError.
int ClearUses(const QStringList &bidPaths, const QStringList &naviTemplatePaths);

} // namespace IconUseTable
