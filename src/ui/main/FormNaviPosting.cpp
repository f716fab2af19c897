// The main window's posting parts: the one posting path (PostController),
// the batches from the template side bar (PostBatches), and the windows a
// single post is written in (reply, evaluation). The window creates them and
// routes their commands; what they do lives in them.
#include "ui/main/FormNavi.h"

#include "core/BidColumns.h"
#include "core/BidListModel.h"
#include "core/Constants.h"
#include "ui/WindowPlacement.h"
#include "ui/main/FrameBid.h"
#include "ui/main/JobHome.h"
#include "ui/main/MainActions.h"
#include "ui/main/NaviDownloadController.h"
#include "ui/main/NaviPanelController.h"
#include "ui/main/PostBatches.h"
#include "ui/main/PostController.h"
#include "ui/main/SideBarController.h"
#include "ui/windows/FormEvaluation.h"
#include "ui/windows/FormNaviMessage.h"
#include "ui/windows/FormReply.h"

#include <QAction>
#include <QMessageBox>
#include <QTreeView>

// Order matters here: PostBatches is given *m_posts, so PostController must be built first. Both
// also dereference m_jobs, and PostController dereferences m_naviDownloads, so those must already
// exist. The navi panel's OpenReply hook is routed through OpenReplyWindow, so replies started
// from the panel use the same path as the menu commands.
void TFormNavi::CreatePostingParts()
{
    MainActions &a = *m_actions;
    m_posts = new PostController(*this, *m_jobs, *m_naviDownloads, a, m_settings, [this] { return Frames(); }, this);
    m_postBatches = new PostBatches(*this, *m_jobs, *m_posts, [this] { return ActiveFrame(); }, this);
    m_naviPanel->OpenReply = [this](const NaviMessageWindowData &data, bool reply, QWidget *from) {
        OpenReplyWindow(data, reply, from);
    };
    for (QAction *built : {a.ActionNaviMake, a.ActionNaviReply, a.ActionEvaluationMake})
        a.MarkAvailable(built);
}

void TFormNavi::RoutePostingCommands()
{
    MainActions &a = *m_actions;
    // A template of kind 0 starts a navi batch. Any other kind starts an evaluation batch.
    connect(m_sideBar, &SideBarController::templateClicked, this, [this](int kind, const QString &name) {
        if (kind == 0)
            m_postBatches->StartNaviBatch(name);
        else
            m_postBatches->StartEvaluationBatch(name);
    });
    connect(a.ActionEvaluationMake, &QAction::triggered, this, &TFormNavi::OpenEvaluationWindow);
    // Opens only when the navi panel supplies a message to answer. reply=true makes
    // OpenReplyWindow carry over the message number and quote its text.
    connect(a.ActionNaviReply, &QAction::triggered, this, [this] {
        NaviMessageWindowData data;
        if (m_naviPanel->MessageForAnswer(&data))
            OpenReplyWindow(data, true);
    });
    // On the navi tab, the new message is built from the panel's message but opened with
    // reply=false. On any other tab it is built from a selected bid row, and nothing opens when no
    // row is selected.
    connect(a.ActionNaviMake, &QAction::triggered, this, [this] {
        NaviMessageWindowData data;
        if (ActivePageTag() == NaviTabTag) {
            if (m_naviPanel->MessageForAnswer(&data))
                OpenReplyWindow(data, false);
            return;
        }
        TFrameBid *frame = ActiveFrame();
        const QList<int> rows = frame ? frame->selectedRows() : QList<int>();
        if (rows.isEmpty())
            return;
        const QModelIndex current = frame->listView()->currentIndex();
        // Uses the current row if it is among the selected ones, else the lowest selected row
        // (selectedRows is sorted). Example: selected {2,5,7} with current 5 gives 5; with current
        // 9 it gives 2.
        const int row = current.isValid() && rows.contains(current.row()) ? current.row() : rows.first();
        const BidListRow &r = frame->model()->row(row);
        data.loginId = frame->loginId();
        data.title = r.sub[BidColumn::Title];
        data.auctionId = r.sub[BidColumn::Aid];
        data.sellerId = r.sub[BidColumn::DisplayId];
        data.sellerName = r.sub[BidColumn::Name];
        // No message is being answered. OpenReplyWindow also forces messageNumber to -1 whenever
        // reply is false.
        data.number = -1;
        OpenReplyWindow(data, false);
    });
}

void TFormNavi::OpenReplyWindow(const NaviMessageWindowData &data, bool reply, QWidget *from)
{
    // The reply window opens where the message window was.
    if (from)
        SaveWindowPlacement(from, QStringLiteral("ReplyWindow"), Settings::PlacementMode::RememberedState);
    // Message number and quoted text are copied only in reply mode. A new message starts with -1
    // and an empty quote.
    ReplyWindowData d;
    d.loginId = data.loginId;
    d.title = data.title;
    d.auctionId = data.auctionId;
    d.sellerId = data.sellerId;
    d.sellerName = data.sellerName;
    d.replyMode = reply;
    d.messageNumber = reply ? data.number : -1;
    d.quotedMessage = reply ? data.message : QString();
    // The window gets no parent widget. Its JobRunning lambda asks m_jobs each time it is called,
    // so it sees whether a job is busy at that moment.
    auto *window = new TFormReply(d, m_posts, m_settings, NaviFontSize());
    window->JobRunning = [this] { return m_jobs->Busy(); };
    window->show();
    window->raise();
    window->activateWindow();
}

void TFormNavi::OpenEvaluationWindow()
{
    TFrameBid *frame = ActiveFrame();
    const QList<int> selected = frame ? frame->selectedRows() : QList<int>();
    if (selected.isEmpty())
        return;
    const BidListRow &row = frame->model()->row(selected.first());
    // Only the first selected row is checked. When it is marked as not needing an evaluation, a
    // warning is shown and no window opens.
    if (row.sub[BidColumn::EvaluationNeeded] == Tessaly::EvaluationUnneeded()) {
        QMessageBox::warning(DialogParent(), QStringLiteral("警告"),
                             QStringLiteral("要評価が不要になっています。\r\n評価投稿ウィンドウは表示できません。"));
        return;
    }
    EvaluationWindowData data;
    data.loginId = frame->loginId();
    data.title = row.sub[BidColumn::Title];
    data.auctionId = row.sub[BidColumn::Aid];
    data.sellerId = row.sub[BidColumn::DisplayId];
    data.sellerName = row.sub[BidColumn::Name];
    // Unlike the reply window, the evaluation window also gets the auction page URL from the row.
    data.pageUrl = row.sub[BidColumn::Url];
    auto *window = new TFormEvaluation(data, m_posts, m_settings);
    window->JobRunning = [this] { return m_jobs->Busy(); };
    window->show();
}
