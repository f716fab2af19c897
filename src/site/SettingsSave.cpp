/*
 * Saves the settings in up to three callback stages of the login registration: store passwords,
 * write rows and file together, then forget removed passwords. A failing stage answers done and
 * stops there. A failed write first asks the registration to undo the stored passwords.
 */
#include "site/SettingsSave.h"

#include "site/LoginRegistration.h"
#include "storage/IniFile.h"
#include "storage/LoginIdTable.h"
#include "storage/UserWrite.h"

namespace SettingsSave {

namespace {

// The rows and the file, in one step.
StoreResult storeRowsAndFile(const Input &input, LoginRegistration *logins)
{
    // The table replacements and the ini write run inside UserWrite::RunWithSettings and come back
    // as one StoreResult. A null logins leaves the login table alone.
    return UserWrite::RunWithSettings([&](StoreResult &) {
        if (logins)
            LoginIdTable::Replace(logins->Rows());
        PersonalDataTable::Replace(input.personal);
        IniFile ini;
        // Without the options as first read, the options are compared against themselves.
        input.options.Write(ini, input.asRead ? *input.asRead : input.options, input.listsChanged);
        return QString();
    });
}

} // namespace

void Start(const Input &input, QObject *context, const std::function<void(const Result &)> &done)
{
    // Only an edited registration takes the keyring path. Otherwise the save is synchronous, and
    // done runs before Start returns.
    LoginRegistration *logins = input.logins && input.logins->Changed() ? input.logins : nullptr;
    if (!logins) {
        const StoreResult stored = storeRowsAndFile(input, nullptr);
        done(Result{stored.ok, stored.ok ? QString() : stored.message});
        return;
    }
    // input is copied into the callback, so the caller's Input need not outlive Start, though
    // logins must.
    logins->StorePasswords(context, [input, logins, context, done](const QString &refused) {
        if (!refused.isEmpty()) {
            done(Result{false, refused});
            return;
        }
        const StoreResult stored = storeRowsAndFile(input, logins);
        if (!stored.ok) {
            logins->UndoPasswords(context, [message = stored.message, done](const QString &notUndone) {
                // The write's message comes first, followed by the undo's complaint on its own
                // line when the undo failed too.
                done(Result{false, notUndone.isEmpty() ? message : message + QLatin1Char('\n') + notUndone});
            });
            return;
        }
        logins->ForgetRemoved(context, [logins, done](const QString &leftOver) {
            QStringList notes;
            if (!leftOver.isEmpty())
                notes << leftOver;
            // A successful save may still carry notes, joined by newlines: leftovers from
            // forgetting removed passwords, and the session-only warning.
            if (logins->KeptForThisRunOnly())
                notes << QStringLiteral("パスワードを保管できるキーリングがないため、"
                                        "入力したパスワードはこの実行中だけ保持します。");
            done(Result{true, notes.join(QLatin1Char('\n'))});
        });
    });
}

} // namespace SettingsSave
