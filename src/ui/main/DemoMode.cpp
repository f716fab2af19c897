/*
 * Decides from environment variables whether this run is a demo run. Before the main window opens,
 * it prepares one: passwords from the environment go to the run-only password store, the listed
 * accounts are registered in the main database, and starter templates are added to empty template
 * tables. Once opened, the database is closed again on both the success and the failure path.
 */
#include "ui/main/DemoMode.h"

#include "core/Constants.h"
#include "site/PasswordStore.h"
#include "storage/Database.h"
#include "storage/EvaluationTemplateTable.h"
#include "storage/LoginIdTable.h"
#include "storage/NaviTemplateTable.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>

#include <exception>

namespace DemoMode {

namespace {

// A first demo start gets a few templates, so that posting from the template
// side bar and the reply window can be tried at once. Only while a template
// table is empty: what the user made in an earlier demo run stays as it is.
void AddStarterTemplates()
{
    NaviTemplateTable navi;
    // Each table is checked on its own: navi templates are added only when that table has no rows,
    // evaluation templates only when it has no names.
    if (navi.AllRows().isEmpty()) {
        QString folder, error;
        if (navi.AddFolder(NaviTemplateTable::TopLevelId(), QStringLiteral("取引連絡"), &folder, &error)) {
            struct Starter
            {
                const char *name;
                int subject;
                const char *message;
                int flag;
            };
            const Starter starters[] = {
                {"住所のお知らせ", 1,
                 "%id% 様\n\n「%title%」（%aid%）を落札いたしました。\n送付先をお知らせいたします。\n"
                 "よろしくお願いいたします。",
                 0},
                {"入金しました", 2,
                 "%id% 様\n\n「%title%」の代金 %price%円 を本日お振込みいたしました。\nご確認をお願いいたします。", 1},
                {"受け取りました", 3, "%id% 様\n\n「%title%」を本日受け取りました。\nありがとうございました。", 2},
            };
            // Each starter sets its subject number and one flag by index. The result of
            // AddTemplate is not checked, so each starter is still tried after one fails.
            for (const Starter &t : starters) {
                NaviTemplateContent content;
                content.subject = t.subject;
                content.message = QString::fromUtf8(t.message);
                content.flags[size_t(t.flag)] = true;
                QString id;
                navi.AddTemplate(folder, QString::fromUtf8(t.name), content, &id, &error);
            }
        }
    }
    EvaluationTemplateTable evaluations;
    if (evaluations.Names().isEmpty()) {
        QString error;
        // Both evaluation templates are saved with the same flags: index 3 only.
        TemplateFlags evaluated{};
        evaluated[3] = true;
        evaluations.Save(QStringLiteral("お礼（非常に良い）"), 0,
                         QStringLiteral("迅速で丁寧なお取引をありがとうございました。またよろしくお願いいたします。"),
                         evaluated, &error);
        evaluations.Save(QStringLiteral("良い取引"), 1, QStringLiteral("無事に届きました。ありがとうございました。"),
                         evaluated, &error);
    }
}

} // namespace

bool Active()
{
    // Only the value 1 turns the demo on; an unset or non-numeric variable reads as 0.
    return qEnvironmentVariableIntValue("TESSALY_DEMO") == 1;
}

bool NotifySoon()
{
    return Active() && qEnvironmentVariableIntValue("TESSALY_DEMO_NOTIFY") == 1;
}

bool Prepare()
{
    if (!Active())
        return false;
    PasswordStore::UseRunOnly();
    // A missing or unparsable JSON value gives an empty object, and then no password is written.
    const QJsonObject passwords = QJsonDocument::fromJson(qgetenv("TESSALY_DEMO_PASSWORDS")).object();
    // The passwords are not left in the environment of programs started later.
    qunsetenv("TESSALY_DEMO_PASSWORDS");
    for (auto it = passwords.begin(); it != passwords.end(); ++it)
        PasswordStore::Write(it.key(), it.value().toString());

    // Empty parts are dropped, so "a,,b" gives two ids.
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
            // Only the id at position 0 may become the main login, and only when no registered
            // login is main already. Ids already known are skipped, so a repeated id is registered
            // once.
            LoginIdTable::Register(id, k == 0 && !hasMain);
            known.insert(id);
        }
        AddStarterTemplates();
    } catch (const std::exception &) {
        Db::CloseMainDatabase();
        return false;
    }
    Db::CloseMainDatabase();
    return true;
}

} // namespace DemoMode
