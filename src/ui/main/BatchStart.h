#pragma once
// What both batch postings from the template side bar check first: rows are
// selected in the active list, no job runs, and the user confirms the
// template with the question of the batch.
#include <QList>
#include <QString>

#include <functional>

class ShellPort;
class TFrameBid;

namespace BatchStart {

// The selected rows (ascending), or an empty list when the batch does not
// start (the reason is on the message list, or the user said Cancel).
QList<int> ConfirmedRows(ShellPort &shell, TFrameBid *frame, bool busy, const QString &templateName,
                         const QString &question, const std::function<bool(const QString &)> &ask);

} // namespace BatchStart
