#pragma once
// The registered auction accounts (T_LoginId). Passwords are not kept here:
// they live in the keyring, and the PassWord column stays empty.
#include <QString>
#include <QVector>

namespace LoginIdTable {

struct RegisteredLogin
{
    QString loginId;
    bool main = false;
};

// Every registered account, in the order it was registered.
QVector<RegisteredLogin> ReadAll();

// Registers an account (its password goes to the keyring, not here).
void Register(const QString &loginId, bool main);

// Replaces every registered account by `logins`, stored in this order. Run it
// inside the caller's transaction; throws Db::DatabaseError when a statement
// fails.
void Replace(const QVector<RegisteredLogin> &logins);

} // namespace LoginIdTable
