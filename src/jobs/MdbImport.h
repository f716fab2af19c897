#pragma once
// The import of an old Jet database as the window and the command line share
// it: the summary in words, the old passwords into the keyring, and the
// scripted move (`tessaly --import FILE.mdb`).
#include "jobs/MdbMerge.h"

#include <QString>
#include <QStringList>

class QTextStream;

namespace MdbImport {

// One line per login (what is added, what is there already), then the
// templates, sellers, accounts and the user's own data.
QStringList SummaryLines(const MdbMerge::Summary &summary);

// Puts the old passwords of the added accounts into the keyring; the logins
// whose password is now kept there (or, without a keyring, for this run),
// and in *refused those the keyring would not take.
QStringList SavePasswords(const QVector<MdbMerge::PasswordOffer> &offers, QStringList *refused = nullptr);

// The words after a finished import: what was added, which logins' passwords
// went to the keyring.
QString DoneText(const MdbMerge::Summary &summary, const QStringList &registered, const QStringList &refused,
                 bool passwordsOffered);

// `tessaly --import FILE [--without-passwords]`: reads FILE, writes what it
// finds and adds into the database of the data folder, passwords into the
// keyring unless told not to. 0 when imported, 1 when nothing was changed.
int RunCommand(const QString &file, bool savePasswords, QTextStream &out, QTextStream &err);

} // namespace MdbImport
