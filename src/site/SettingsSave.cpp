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

    // The new settings file is written whole beside the old one inside the
    // transaction, so a file that cannot be written (a full disk) undoes the
    // rows too; it takes the old one's place only once the rows are
    // committed, so rows that cannot be committed leave the old file.
    IniFile::Batch batch;
    const StoreResult stored = UserWrite::Run([&](StoreResult &) {
        if (logins)
            LoginIdTable::Replace(logins->Rows());
        PersonalDataTable::Replace(input.personal);
        IniFile ini;
        input.options.Write(ini, input.asRead ? *input.asRead : input.options, input.listsChanged);
        QString error;
        if (!batch.Prepare(&error))
            return error;
        return QString();
    });
    QString notReplaced;
    if (stored.ok && !batch.Commit(&notReplaced)) {
        // Only a rename is left to fail here: the rows are saved.
        result.message = notReplaced + QStringLiteral("\nログインIDと個人情報は保存しましたが、その他の設定は保存していません。");
        return result;
    }
    if (!stored.ok) {
        batch.Discard();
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
