#pragma once
// Brings the rows of an old Jet database (read by JetFile) into Tessaly.db,
// in one transaction: everything or nothing.
//
// What is added and what is kept:
//  - won auctions by login and auction ID, messages by login, auction and
//    message number, folders by login and their names along the tree (the
//    two roots by ID), tabs by login and name, navi and evaluation templates
//    and template folders by name, sellers by ID, accounts by login ID, the
//    user's own data when none is stored: a row already present (or a second
//    copy in the old file) is kept as it is and counted; the others are
//    added. Nothing stored is changed, except that the template tree's order
//    numbers are counted through again, as every change of that tree does.
//  - Added folders, tabs and templates keep their order after those already
//    there; an identifier our side already uses for something else gets a
//    new one, and the rows that refer to it follow (a message's folder, a
//    deal's tab, a template's folder). A deal whose tab or a message whose
//    folder the old file does not hold goes to the main list, the received
//    or sent root.
//  - Deals added to a login that already has deals come after them in the
//    won list's order.
//  - The old file's passwords never reach the database: added accounts are
//    stored without one, and their passwords are handed back (in memory) for
//    the keyring.
#include "jobs/JetFile.h"

#include <QString>
#include <QVector>

#include <atomic>
#include <functional>

namespace MdbMerge {

struct Counts
{
    qint64 added = 0;
    qint64 present = 0;
};

struct LoginCounts
{
    QString loginId;
    bool newLogin = false;   // neither registered nor holding any row before
    Counts deals, messages, folders, tabs;
};

struct Summary
{
    QVector<LoginCounts> logins;   // in the order the old file names them
    Counts naviTemplates, evaluationTemplates, sellers, accounts, personalData;
    int passwords = 0;             // added accounts with a password in the old file
    qint64 rowsWithoutLogin = 0;   // rows of per-login tables without a login ID (left out)
    qint64 rowsToAdd = 0;
};

struct PasswordOffer
{
    QString loginId;
    QString password;
};

struct Result
{
    bool ok = false;
    bool stopped = false;
    QString message;                   // why nothing was written
    Summary summary;
    QVector<PasswordOffer> passwords;  // the added accounts' old passwords
};

// What a merge would do with the database at `databasePath`, which is only
// read.
Result Preview(const JetFile::Contents &old, const QString &databasePath);

// The merge, on a connection of the calling thread to `databasePath`.
// `progress(done, total)` in rows written; once *stop turns true everything
// is undone and the result says stopped.
Result Merge(const JetFile::Contents &old, const QString &databasePath, const std::atomic_bool *stop = nullptr,
             const std::function<void(qint64, qint64)> &progress = {});

} // namespace MdbMerge
