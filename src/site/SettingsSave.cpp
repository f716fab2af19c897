#include "site/SettingsSave.h"

#include "site/LoginRegistration.h"
#include "storage/IniFile.h"
#include "storage/LoginIdTable.h"
#include "storage/UserWrite.h"

namespace SettingsSave {

Result Save(const Input &input)
{
    Result result;
    LoginRegistration *logins = input.logins && input.logins->Changed() ? input.logins : nullptr;
    if (logins) {
        const QString refused = logins->StorePasswords();
        if (!refused.isEmpty()) {
            result.message = refused;
            return result;
        }
    }

    // The database rows first; the settings file is replaced last, inside the
    // same transaction, so a file that cannot be written undoes the rows too.
    const StoreResult stored = UserWrite::Run([&](StoreResult &) {
        if (logins)
            LoginIdTable::Replace(logins->Rows());
        PersonalDataTable::Replace(input.personal);
        IniFile::Batch batch;
        IniFile ini;
        input.options.Write(ini, input.asRead ? *input.asRead : input.options, input.listsChanged);
        QString error;
        if (!batch.Commit(&error))
            return QStringLiteral("設定ファイルに書き込めませんでした（%1）。").arg(error);
        return QString();
    });
    if (!stored.ok) {
        result.message = stored.message;
        if (logins) {
            const QString notUndone = logins->UndoPasswords();
            if (!notUndone.isEmpty())
                result.message += QLatin1Char('\n') + notUndone;
        }
        return result;
    }

    result.ok = true;
    if (logins) {
        QStringList notes;
        const QString leftOver = logins->ForgetRemoved();
        if (!leftOver.isEmpty())
            notes << leftOver;
        if (logins->KeptForThisRunOnly())
            notes << QStringLiteral("パスワードを保管できるキーリングがないため、"
                                    "入力したパスワードはこの実行中だけ保持します。");
        result.message = notes.join(QLatin1Char('\n'));
    }
    return result;
}

} // namespace SettingsSave
