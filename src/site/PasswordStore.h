#pragma once
// Passwords of the registered login IDs. They live in the desktop keyring
// (service "Tessaly", one entry per login ID) and never in the database, the
// settings file or a log. Where no keyring answers, typed passwords are kept in
// memory for this run only.
//
// All calls wait until the keyring answers (the calling thread keeps serving
// its events meanwhile, up to 15 s); call them from the GUI thread.
#include <QString>

namespace PasswordStore {

// The stored password of loginId. *ok (when given) tells whether one was found;
// an unknown ID yields an empty text and *ok false.
QString Read(const QString &loginId, bool *ok = nullptr);

// Stores the password of loginId. True when the keyring holds it; false when
// it could only be kept for this run.
bool Write(const QString &loginId, const QString &password);

// Where Save() put a password.
enum class Saved
{
    InKeyring,    // the keyring holds it
    ForThisRun,   // no keyring answers: kept in memory until the program ends
    Refused,      // the keyring answered but would not take it; nothing was kept
};
// Stores the password of loginId like Write(), except that a keyring that
// refuses it leaves nothing behind (no copy for this run): the caller can then
// undo what it did before. *reason (when given) tells why it was refused.
Saved Save(const QString &loginId, const QString &password, QString *reason = nullptr);

// Forgets the password of loginId (keyring and this run). True when nothing of
// it is left.
bool Remove(const QString &loginId);

// Whether a keyring answers. Asked once per run.
bool Available();

// Forgets the passwords kept for this run (not the keyring). For tests.
void ClearSession();

// Behaves from now on as if no keyring answered. For tests.
void SimulateNoKeyring();

// From now on the keyring refuses to store the password of `loginId` (as a
// keyring that denies access does); an empty ID ends that. For tests.
void SimulateRefusalFor(const QString &loginId);

// From now on passwords are kept for this run only and the keyring is never
// touched (a run with made-up accounts must not leave them in the user's
// keyring, nor ask to unlock it). Write() then keeps a password for the run.
void UseRunOnly();
bool RunOnly();

} // namespace PasswordStore
