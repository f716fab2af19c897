#pragma once
// Edits the list commands make on won-auction rows of one login: the user
// icon of rows and their end time. Each call is one transaction.
#include <QPair>
#include <QString>
#include <QVector>

#include "storage/UserWrite.h"

namespace BidRowEdits {

// Rows given by auction ID and seller ID get `storedIconPath` (the path as
// the settings file holds it; empty for no icon).
StoreResult SetIcon(const QString &loginId, const QVector<QPair<QString, QString>> &auctionAndSeller,
                    const QString &storedIconPath);
// Auction ID -> new end time (empty to have it read again from the site).
StoreResult SetEndTimes(const QString &loginId, const QVector<QPair<QString, QString>> &auctionAndEndTime);

} // namespace BidRowEdits
