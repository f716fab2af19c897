/*
 * Reads every evaluation template's save name in list order: by SortNumber, with rowid settling
 * ties between equal numbers.
 */
#include "storage/EvaluationTemplateNames.h"

#include "storage/Database.h"

namespace EvaluationTemplateNames {

QStringList ReadAll()
{
    QStringList names;
    QSqlQuery q = Db::CreateQuery(QStringLiteral("SELECT SaveName FROM T_EvaluationTemplate ORDER BY SortNumber, rowid"));
    Db::Exec(q);
    while (q.next())
        names << q.value(0).toString();
    return names;
}

} // namespace EvaluationTemplateNames
