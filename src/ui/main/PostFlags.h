#pragma once
// The workflow flags a confirmed post sets (the ones the user or the template
// chose): stored for the login's rows of the auction (an evaluation: only the
// rows of the evaluated seller), and, with "plural update", for every row of
// the same seller in the tab's list as well. Every list of that login shows
// the new values at once.
#include <QList>
#include <QString>

#include "storage/TemplateFlags.h"

class TFrameBid;
struct MainWindowSettings;

struct PostFlagRequest
{
    QString loginId;
    QString aid;
    QString sellerId;
    TemplateFlags flags{};
    bool pluralUpdate = false;
    int tabId = 0;
    bool sellerRowsOnly = false;  // an evaluation concerns one seller's rows
};

namespace PostFlags {

// Returns the empty text, or why nothing was stored.
QString Apply(const PostFlagRequest &request, const MainWindowSettings &settings, const QList<TFrameBid *> &frames);

} // namespace PostFlags
