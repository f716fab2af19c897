/*
 * Each command gathers the login and the auction IDs of the selected rows. If the matching menu
 * item is checked, it asks the confirmation question. It then writes through one BidWorkflowTable
 * call and hands the change to show(), which patches every list tab's model in place. An empty
 * selection or a "no" answer stops before any write; a failed write only adds its message to the
 * shell.
 */
#include "ui/main/WorkflowController.h"

#include "core/BidColumns.h"
#include "core/BidListModel.h"
#include "core/WorkflowFlags.h"
#include "storage/BidWorkflowTable.h"
#include "storage/MainWindowSettings.h"
#include "ui/main/FrameBid.h"
#include "ui/main/MainActions.h"
#include "ui/main/ShellPort.h"

#include <QAction>

WorkflowController::WorkflowController(ShellPort &shell, MainActions &actions, const MainWindowSettings &settings,
                                       std::function<TFrameBid *()> activeFrame,
                                       std::function<QList<TFrameBid *>()> frames, QObject *parent)
    : QObject(parent), m_shell(shell), m_actions(actions), m_settings(settings),
      m_activeFrame(std::move(activeFrame)), m_frames(std::move(frames))
{
    // By default the question goes to the shell's box. Each command asks through Ask, so replacing
    // it changes every confirmation.
    Ask = [this](const QString &question) { return m_shell.Ask(question); };
}

WorkflowController::Deals WorkflowController::selectedDeals(TFrameBid *frame)
{
    Deals deals;
    if (frame) {
        deals.loginId = frame->loginId();
        // Each selected row index is looked up in the frame's model, and the auction ID is read
        // from that row's sub-items in the Aid column.
        for (int row : frame->selectedRows())
            deals.auctionIds.append(frame->model()->row(row).sub[BidColumn::Aid]);
    }
    // A null frame (the navi tab) and an empty selection both end with no IDs and the same
    // message.
    if (deals.auctionIds.isEmpty())
        m_shell.AddMessage(QStringLiteral("行を選択してください"));
    return deals;
}

void WorkflowController::SetFlags(int kind, bool set)
{
    setFlagsOn(m_activeFrame(), kind, set);
}

void WorkflowController::ToggleFlagCell(TFrameBid *frame, int flagIndex, bool set)
{
    // Only cell indexes 0 to 4 map to a flag; any other index is ignored.
    if (flagIndex >= 0 && flagIndex < 5)
        setFlagsOn(frame, BidColumn::FlagSub(flagIndex), set);
}

void WorkflowController::setFlagsOn(TFrameBid *frame, int kind, bool set)
{
    const Deals deals = selectedDeals(frame);
    if (deals.auctionIds.isEmpty())
        return;
    // The IDs are taken before the question, so a list refilled while it is open does not change
    // which deals are written.
    if (m_actions.MainMenuFlgUpdateConfirm->isChecked()
        && !Ask(WorkflowFlags::FlagConfirmationText(kind, set)))
        return;
    // Clearing writes an empty value. Setting builds the value from the BidFlg settings and
    // Today().
    const QString value = set ? WorkflowFlags::FlagSetValue(m_settings.BidFlg, m_settings.BidFlgString, Today())
                              : QString();
    show(BidWorkflowTable(deals.loginId).SetFlags(deals.auctionIds, kind, value));
}

void WorkflowController::SetContactMethod(int kind)
{
    const Deals deals = selectedDeals(m_activeFrame());
    if (deals.auctionIds.isEmpty())
        return;
    if (m_actions.MainMenuContactConfirm->isChecked() && !Ask(WorkflowFlags::ContactConfirmationText(kind)))
        return;
    show(BidWorkflowTable(deals.loginId).SetContactMethod(deals.auctionIds, kind));
}

void WorkflowController::SetEvaluationMark(int kind)
{
    const Deals deals = selectedDeals(m_activeFrame());
    if (deals.auctionIds.isEmpty())
        return;
    if (m_actions.MainMenuEvaluationFlgConfirm->isChecked()
        && !Ask(WorkflowFlags::EvaluationConfirmationText(kind)))
        return;
    show(BidWorkflowTable(deals.loginId).SetEvaluationMark(deals.auctionIds, kind));
}

void WorkflowController::show(const BidRowsChange &change)
{
    // On failure no list is touched; on success each frame's model receives the same IDs,
    // sub-items and value.
    if (!change.result.ok) {
        m_shell.AddMessage(change.result.message);
        return;
    }
    // In place: the lists are neither re-sorted nor filtered again.
    for (TFrameBid *f : m_frames())
        f->model()->setSubItems(change.auctionIds, change.subItems, change.value);
}
