#include "ui/main/DemoMode.h"

#include "core/Constants.h"
#include "site/PasswordStore.h"
#include "storage/Database.h"
#include "storage/LoginIdTable.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>

#include <exception>

namespace DemoMode {

bool Active()
{
    return qEnvironmentVariableIntValue("TESSALY_DEMO") == 1;
}

bool Prepare()
{
    if (!Active())
        return false;
    PasswordStore::UseRunOnly();
    const QJsonObject passwords = QJsonDocument::fromJson(qgetenv("TESSALY_DEMO_PASSWORDS")).object();
    // The passwords are not left in the environment of programs started later.
    qunsetenv("TESSALY_DEMO_PASSWORDS");
    for (auto it = passwords.begin(); it != passwords.end(); ++it)
        PasswordStore::Write(it.key(), it.value().toString());

    const QStringList ids = qEnvironmentVariable("TESSALY_DEMO_ACCOUNTS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    QString error;
    if (!Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &error))
        return false;
    try {
        QSet<QString> known;
        bool hasMain = false;
        for (const LoginIdTable::RegisteredLogin &r : LoginIdTable::ReadAll()) {
            known.insert(r.loginId);
            hasMain = hasMain || r.main;
        }
        for (int k = 0; k < ids.size(); ++k) {
            const QString id = ids.at(k).trimmed();
            if (id.isEmpty() || known.contains(id))
                continue;
            LoginIdTable::Register(id, k == 0 && !hasMain);
            known.insert(id);
        }
    } catch (const std::exception &) {
        Db::CloseMainDatabase();
        return false;
    }
    Db::CloseMainDatabase();
    return true;
}

} // namespace DemoMode
