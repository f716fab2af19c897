#pragma once
// Passwords of the registered login IDs. They live in the desktop keyring
// (service "Tessaly", one entry per login ID) and never in the database, the
// settings file or a log. Where no keyring answers, typed passwords are kept in
// memory for this run only.
//
// The plain calls wait until the keyring answers (the calling thread keeps
// serving its events meanwhile, up to 15 s). A window that must not take
// clicks in the middle of its work uses the "Later" forms instead: they
// return at once and answer through a callback on the calling thread (at once
// when no keyring is asked), never after `context` is gone. Every keyring step
// ends within 15 s. Call them from the GUI thread.
#include <QString>

#include <functional>

class QObject;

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

// ---- the same without waiting --------------------------------------------------
void AvailableLater(QObject *context, const std::function<void(bool)> &done);
void ReadLater(const QString &loginId, QObject *context, const std::function<void(const QString &, bool found)> &done);
void WriteLater(const QString &loginId, const QString &password, QObject *context,
                const std::function<void(bool inKeyring)> &done);
void SaveLater(const QString &loginId, const QString &password, QObject *context,
               const std::function<void(Saved, const QString &reason)> &done);
void RemoveLater(const QString &loginId, QObject *context, const std::function<void(bool)> &done);

// Forgets the passwords kept for this run (not the keyring). For tests.
void ClearSession();

// Behaves from now on as if no keyring answered. For tests.
void SimulateNoKeyring();

// From now on the keyring refuses to store the password of `loginId` (as a
// keyring that denies access does); an empty ID ends that. For tests.
void SimulateRefusalFor(const QString &loginId);

// While `hold` is true the keyring's answers wait; false hands them over (a
// keyring that answers slowly). For tests.
void HoldAnswers(bool hold);

// From now on passwords are kept for this run only and the keyring is never
// touched (a run with made-up accounts must not leave them in the user's
// keyring, nor ask to unlock it). Write() then keeps a password for the run.
void UseRunOnly();
bool RunOnly();

// Back to the store as a run begins: the keyring is used (and asked again
// whether it answers); run-only, a simulated missing keyring and a simulated
// refusal end. The passwords kept for this run stay. For tests.
void ResetModes();

} // namespace PasswordStore
