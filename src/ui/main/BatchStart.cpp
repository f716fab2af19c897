/*
 * Runs the pre-checks both batch postings share, in a fixed order: selection, then the running
 * job, then the user's confirmation. The question is only asked when the batch could otherwise
 * start.
 */
#include "ui/main/BatchStart.h"

#include "ui/main/FrameBid.h"
#include "ui/main/ShellPort.h"

namespace BatchStart {

QList<int> ConfirmedRows(ShellPort &shell, TFrameBid *frame, bool busy, const QString &templateName,
                         const QString &question, const std::function<bool(const QString &)> &ask)
{
    // A null frame counts as no selection.
    const QList<int> selected = frame ? frame->selectedRows() : QList<int>();
    if (selected.isEmpty()) {
        shell.AddMessage(QStringLiteral("行を選択してください"));
        return {};
    }
    if (busy) {
        shell.AddMessage(QStringLiteral("ダウンロード中です。送信できません。"));
        return {};
    }
    if (!ask(QStringLiteral("テンプレート【") + templateName + QStringLiteral("】\n\r") + question))
        return {};
    return selected;
}

} // namespace BatchStart
