#pragma once
// The registered login IDs as the settings dialog edits them, and how they are
// saved: the IDs go to T_LoginId, their passwords to the keyring (key = login
// ID), never to the database or the settings file.
//
// Editing happens in memory. Saving runs in three steps around the caller's
// transaction: StorePasswords() before it (a keyring that refuses undoes what
// it took and stops everything), Rows() inside it, ForgetRemoved() after its
// commit (the entries of removed and renamed IDs go). UndoPasswords() puts the
// keyring back when a later step fails. The keyring steps answer through a
// callback (no nested wait); nothing runs once `context` is gone, and the
// registration must not be edited before the answer.
//
// Login IDs compare without regard to case, as the site treats them: "Buyer"
// and "buyer" cannot both be registered.
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

#include "storage/LoginIdTable.h"

class QObject;

class LoginRegistration
{
public:
    // Reads T_LoginId. `known`: the passwords the window already holds, by
    // login ID (the keyring is asked only for what is missing there).
    void Load(const QMap<QString, QString> &known);

    QStringList Ids() const;   // in ID order
    QString MainId() const { return m_mainId; }
    // Makes `id` the main login; an empty ID leaves none.
    void SetMain(const QString &id);

    // Each edit returns a message for the user when it is refused (nothing
    // changes then), else the empty text.
    // A new ID with its password, or a new password for a registered ID.
    QString Register(const QString &id, const QString &password);
    // Another ID for a registered one; its password moves along, or becomes
    // `password` when one is given.
    QString Rename(const QString &oldId, const QString &newId, const QString &password);
    void Remove(const QString &id);
    // Something was edited since Load().
    bool Changed() const { return m_changed; }

    // ---- saving -----------------------------------------------------------------
    using Answer = std::function<void(const QString &message)>;
    // Puts typed and moved passwords into the keyring. When the keyring refuses
    // one, what was already put there is undone and the message says so; else
    // the message is empty.
    void StorePasswords(QObject *context, const Answer &done);
    // The rows for LoginIdTable::Replace, in ID order.
    QVector<LoginIdTable::RegisteredLogin> Rows() const;
    // Undoes StorePasswords() (a later step failed). The message names the IDs
    // whose keyring entry could not be put back, else it is empty.
    void UndoPasswords(QObject *context, const Answer &done);
    // Removes the keyring entries of removed IDs and of the old names of
    // renamed ones. The message says when one could not be removed.
    void ForgetRemoved(QObject *context, const Answer &done);
    // Some password could only be kept for this run (no keyring answers).
    bool KeptForThisRunOnly() const { return m_runOnly; }
    // The passwords as they are now, by login ID (for the window's login bar).
    QMap<QString, QString> Passwords() const;

private:
    struct Entry
    {
        QString id;
        QString origin;     // the registered ID whose keyring entry holds its password; empty when new
        QString password;   // typed, or read when it has to move
        bool typed = false;
    };
    struct Undo
    {
        QString key;
        bool hadOld = false;
        QString old;
    };

    int indexOf(const QString &id, Qt::CaseSensitivity cs) const;
    QString duplicateMessage(const QString &id, int except) const;
    void sort();
    // The password an entry will have, read from the keyring when needed.
    void currentPassword(const Entry &e, QObject *context, const std::function<void(const QString &)> &done) const;

    QVector<Entry> m_entries;
    QMap<QString, QString> m_known;
    QStringList m_removedKeys;
    QString m_mainId;
    QVector<Undo> m_undo;
    bool m_changed = false;
    bool m_runOnly = false;
};
