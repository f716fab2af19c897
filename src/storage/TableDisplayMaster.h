#pragma once
// The sellers' names and mail addresses (T_DisplayMaster), shared by every
// login ID. The program writes Id, Name and MailMain; postal code, address
// and telephone are only read.
#include <QString>

#include "storage/UserWrite.h"

struct SellerInfo
{
    bool found = false;  // the seller has a row
    QString name;
    QString mail;
    QString post;
    QString address;
    QString tel;
};

namespace TableDisplayMaster {

// The stored data of a seller (IDs compare without case).
SellerInfo Read(const QString &sellerId);

// Stores name and mail address of a seller as typed: updates the seller's row
// or inserts one. Refused with a message when the seller ID is empty.
StoreResult Save(const QString &sellerId, const QString &name, const QString &mail);

} // namespace TableDisplayMaster
