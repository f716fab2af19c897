#pragma once
// The settings dialog's OK, without the dialog: the passwords into the keyring,
// then the registered logins, the personal data and every option of
// setting.ini in one step (one transaction, the file replaced with it). A step
// that fails undoes the earlier ones, so the keyring, the database and
// setting.ini are either all saved or all as they were.
#include <QString>

#include <functional>

#include "storage/PersonalDataTable.h"
#include "storage/SettingOptions.h"

class LoginRegistration;
class QObject;

namespace SettingsSave {

struct Input
{
    SettingOptions options;
    const SettingOptions *asRead = nullptr;   // as the dialog read them (the old list lengths)
    bool listsChanged = false;
    PersonalDataTable::PersonalData personal;
    LoginRegistration *logins = nullptr;      // saved only when edited; must live until the answer
};

struct Result
{
    bool ok = false;
    QString message;   // when !ok: why nothing was saved; when ok: a note for the user, or empty
};

// Saves without a nested wait: the keyring is asked in the background of the
// event loop and `done` gets the outcome once (at once when no keyring is
// asked). Nothing runs once `context` is gone; the caller takes no edits
// until the answer.
void Start(const Input &input, QObject *context, const std::function<void(const Result &)> &done);

} // namespace SettingsSave
