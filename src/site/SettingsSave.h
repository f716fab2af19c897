#pragma once
// The settings dialog's OK, without the dialog: the passwords into the keyring,
// the registered logins and the personal data into the database (one
// transaction), and every option into setting.ini (one replacement of the
// file). A step that fails undoes the earlier ones, so the user's settings are
// either all saved or not at all.
#include <QString>

#include "storage/PersonalDataTable.h"
#include "storage/SettingOptions.h"

class LoginRegistration;

namespace SettingsSave {

struct Input
{
    SettingOptions options;
    const SettingOptions *asRead = nullptr;   // as the dialog read them (the old list lengths)
    bool listsChanged = false;
    PersonalDataTable::PersonalData personal;
    LoginRegistration *logins = nullptr;      // saved only when edited
};

struct Result
{
    bool ok = false;
    QString message;   // when !ok: why nothing was saved; when ok: a note for the user, or empty
};

Result Save(const Input &input);

} // namespace SettingsSave
