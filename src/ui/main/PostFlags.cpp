/*
 * Sets a post's template flags in the stored workflow table and in the open lists. The flag value
 * comes from the settings and today's date; the auctions are the posted one plus, with the plural
 * update, every auction of the same seller in the matching tab and login. After BidWorkflowTable
 * accepts the change, the changed cells are copied into every frame of that login. Returns an
 * empty string on success or when no flag is chosen, otherwise the table's message.
 */
#include "ui/main/PostFlags.h"

#include "core/BidColumns.h"
#include "core/BidListModel.h"
#include "core/WorkflowFlags.h"
#include "storage/BidWorkflowTable.h"
#include "storage/MainWindowSettings.h"
#include "ui/main/FrameBid.h"

#include <QDate>
#include <QSet>

namespace PostFlags {

QString Apply(const PostFlagRequest &request, const MainWindowSettings &settings, const QList<TFrameBid *> &frames)
{
    bool any = false;
    // With no flag chosen nothing is written and the lists stay as they are.
    for (bool f : request.flags)
        any = any || f;
    if (!any)
        return QString();
    const QString value = WorkflowFlags::FlagSetValue(settings.BidFlg, settings.BidFlgString, QDate::currentDate());

    // The auctions: this one, and with the plural update every auction of the
    // same seller in the tab's list.
    QStringList aids{request.aid};
    // Only frames of the request's tab and login count; sellers and auctions match
    // case-insensitively, and duplicates are added once.
    if (request.pluralUpdate) {
        for (TFrameBid *frame : frames) {
            if (frame->tabId().toInt() != request.tabId
                || frame->loginId().compare(request.loginId, Qt::CaseInsensitive) != 0)
                continue;
            const BidListModel *list = frame->model();
            for (int row = 0; row < list->rowCount(); ++row) {
                const BidListRow &r = list->row(row);
                if (r.sub[BidColumn::DisplayId].compare(request.sellerId, Qt::CaseInsensitive) == 0
                    && !aids.contains(r.sub[BidColumn::Aid], Qt::CaseInsensitive))
                    aids.append(r.sub[BidColumn::Aid]);
            }
        }
    }
    // The seller id is passed only for seller-rows-only requests; otherwise an empty string.
    const BidRowsChange change = BidWorkflowTable(request.loginId)
                                     .SetFlagsAfterPost(aids, request.flags, value,
                                                        request.sellerRowsOnly ? request.sellerId : QString());
    // On failure the lists are not touched.
    if (!change.result.ok)
        return change.result.message;

    const QSet<QString> changed(aids.cbegin(), aids.cend());
    // Every frame of the login is updated, whatever its tab, so other lists showing these auctions
    // agree with the table.
    for (TFrameBid *frame : frames) {
        if (frame->loginId().compare(request.loginId, Qt::CaseInsensitive) != 0)
            continue;
        frame->model()->updateRows([&](BidListRow &r) {
            if (!changed.contains(r.sub[BidColumn::Aid]))
                return false;
            if (request.sellerRowsOnly && r.sub[BidColumn::DisplayId].compare(request.sellerId, Qt::CaseInsensitive) != 0)
                return false;
            // Each column the table reports changed gets the one stored value; returning true
            // marks the row as changed.
            for (int sub : change.subItems)
                r.sub[sub] = change.value;
            return true;
        });
    }
    return QString();
}

} // namespace PostFlags
