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
    Ask = [this](const QString &question) { return m_shell.Ask(question); };
}

QStringList WorkflowController::selectedAuctions(TFrameBid *frame)
{
    QStringList aids;
    if (frame) {
        for (int row : frame->selectedRows())
            aids.append(frame->model()->row(row).sub[BidColumn::Aid]);
    }
    if (aids.isEmpty())
        m_shell.AddMessage(QStringLiteral("行を選択してください"));
    return aids;
}

void WorkflowController::SetFlags(int kind, bool set)
{
    setFlagsOn(m_activeFrame(), kind, set);
}

void WorkflowController::ToggleFlagCell(TFrameBid *frame, int flagIndex, bool set)
{
    if (flagIndex >= 0 && flagIndex < 5)
        setFlagsOn(frame, BidColumn::FlagSub(flagIndex), set);
}

void WorkflowController::setFlagsOn(TFrameBid *frame, int kind, bool set)
{
    const QStringList aids = selectedAuctions(frame);
    if (aids.isEmpty())
        return;
    if (m_actions.MainMenuFlgUpdateConfirm->isChecked()
        && !Ask(WorkflowFlags::FlagConfirmationText(kind, set)))
        return;
    const QString value = set ? WorkflowFlags::FlagSetValue(m_settings.BidFlg, m_settings.BidFlgString, Today())
                              : QString();
    show(BidWorkflowTable(frame->loginId()).SetFlags(aids, kind, value));
}

void WorkflowController::SetContactMethod(int kind)
{
    TFrameBid *frame = m_activeFrame();
    const QStringList aids = selectedAuctions(frame);
    if (aids.isEmpty())
        return;
    if (m_actions.MainMenuContactConfirm->isChecked() && !Ask(WorkflowFlags::ContactConfirmationText(kind)))
        return;
    show(BidWorkflowTable(frame->loginId()).SetContactMethod(aids, kind));
}

void WorkflowController::SetEvaluationMark(int kind)
{
    TFrameBid *frame = m_activeFrame();
    const QStringList aids = selectedAuctions(frame);
    if (aids.isEmpty())
        return;
    if (m_actions.MainMenuEvaluationFlgConfirm->isChecked()
        && !Ask(WorkflowFlags::EvaluationConfirmationText(kind)))
        return;
    show(BidWorkflowTable(frame->loginId()).SetEvaluationMark(aids, kind));
}

void WorkflowController::show(const BidRowsChange &change)
{
    if (!change.result.ok) {
        m_shell.AddMessage(change.result.message);
        return;
    }
    // In place: the lists are neither re-sorted nor filtered again.
    for (TFrameBid *f : m_frames())
        f->model()->setSubItems(change.auctionIds, change.subItems, change.value);
}
