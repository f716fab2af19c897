// The main window's deal parts: the detail download, the workflow commands,
// the seller panel with the mail program, and the list tabs. The window
// creates them and routes their commands; what they do lives in them.
#include "ui/main/FormNavi.h"

#include "core/StoredColor.h"
#include "core/WorkflowFlags.h"
#include "storage/IniFile.h"
#include "storage/Settings.h"
#include "ui/main/DetailDownloadController.h"
#include "ui/main/FrameBid.h"
#include "ui/main/JobHome.h"
#include "ui/main/ListTabController.h"
#include "ui/main/MainActions.h"
#include "ui/main/MainWidgets.h"
#include "ui/main/RowIconController.h"
#include "ui/main/SellerController.h"
#include "ui/main/Session.h"
#include "ui/main/WorkflowController.h"

#include <QAction>
#include <QMenu>

void TFormNavi::CreateDealParts()
{
    MainActions &a = *m_actions;
    MainWidgets &w = *m_widgets;
    // These lambdas are evaluated on each call, so the parts always get the frames of the current
    // tabs, including tabs added later, rather than a snapshot.
    auto frames = [this] { return Frames(); };
    auto activeFrame = [this] { return ActiveFrame(); };

    m_details = new DetailDownloadController(*this, *m_session, *m_jobs, frames, this);
    m_workflow = new WorkflowController(*this, a, m_settings, activeFrame, frames, this);
    m_seller = new SellerController(*this, *w.PanelDisplayInfo, m_settings, frames, activeFrame,
                                    [this] { return ActiveMessageMemo(); }, this);

    m_tabs = new ListTabController(*this, *m_session, a, w.PageControlMain, w.FrameBidMain, this);
    m_tabs->SetUpFrame = [this](TFrameBid *f) { SetUpTabFrame(f); };
    // Keyed by tab tag; PageRemoved drops the same tag from both maps, so m_tabPages and
    // m_tabListLoaded always hold the same keys.
    m_tabs->PageAdded = [this](int tag, QWidget *page, bool listLoaded) {
        m_tabPages.insert(tag, page);
        m_tabListLoaded[tag] = listLoaded;
    };
    m_tabs->PageRemoved = [this](int tag) {
        m_tabPages.remove(tag);
        m_tabListLoaded.remove(tag);
    };
    // The list tab part calls this after it changes tabs, so the window redoes its page switch.
    m_tabs->ContextSwitch = [this] { PageControlMainChange(); };
    m_tabs->ClearSellerInfo = [this] { ClearSellerInfo(); };

    // Only these built actions, and every flag action below, are marked available by the deal
    // parts.
    for (QAction *built : {a.ActionBidDetailedDownload, a.ActionBidPromptDecisionDownload, a.ActionContactBlank,
                           a.ActionContactNavi, a.ActionContactMail, a.ActionEvaluationFlgBlank,
                           a.ActionEvaluationFlgNecessary, a.ActionEvaluationFlgUnnecessary, a.ActionMailerStart,
                           a.ActionGetDisplayInfo, a.ActionTabRead, a.ActionTabAdd, a.ActionTabReName,
                           a.ActionTabDelete})
        a.MarkAvailable(built);
    for (QAction *flag : a.FlagActions)
        a.MarkAvailable(flag);
}

// Gives a new user-tab frame the current login, its stored settings, the window's list settings
// and signals, the stripe colour read from the ini file, the fonts and the navi font size. Row
// dragging is enabled only if no job is busy at set-up time. This dereferences m_session, m_jobs
// and m_rowIcons, so they must exist before any tab frame is set up.
void TFormNavi::SetUpTabFrame(TFrameBid *frame)
{
    frame->setLoginId(m_session->CurrentLoginId());
    frame->LoadFrameSettings();
    ApplySettingsToFrame(frame);
    ConnectFrame(frame);
    IniFile ini;
    frame->setStripeColor(ColorFromStored(Settings::StripeColorValue(ini)));
    ApplyFontsToFrame(frame);
    frame->setNaviFontSize(NaviFontSize());
    frame->setRowDragEnabled(!m_jobs->Busy());
    m_rowIcons->GiveIcons(frame);
}

void TFormNavi::RouteDealCommands()
{
    MainActions &a = *m_actions;

    connect(a.ActionBidDetailedDownload, &QAction::triggered, this, [this] { m_details->DownloadSelected(); });
    connect(a.ActionBidPromptDecisionDownload, &QAction::triggered, this,
            [this] { m_details->DownloadPromptDecision(); });

    // The twelve flag actions in pairs: set, clear; the last pair all five.
    const int kinds[] = {WorkflowFlags::FirstFlag, WorkflowFlags::PaymentFlag, WorkflowFlags::ReceiptFlag,
                         WorkflowFlags::EvaluationFlag, WorkflowFlags::EndFlag, WorkflowFlags::AllFlags};
    // Each pair of flag actions shares one kind: even indexes set it and odd indexes clear it. For
    // example, i = 0 sets FirstFlag, i = 3 clears PaymentFlag, and i = 10 and 11 set and clear
    // AllFlags.
    for (int i = 0; i < a.FlagActions.size(); ++i) {
        const int kind = kinds[i / 2];
        const bool set = i % 2 == 0;
        // kind and set are captured by value, so each action keeps its own pair after the loop
        // ends.
        connect(a.FlagActions.at(i), &QAction::triggered, this, [this, kind, set] { m_workflow->SetFlags(kind, set); });
    }
    const QList<QAction *> contact = {a.ActionContactBlank, a.ActionContactNavi, a.ActionContactMail};
    const QList<QAction *> evaluation = {a.ActionEvaluationFlgBlank, a.ActionEvaluationFlgNecessary,
                                         a.ActionEvaluationFlgUnnecessary};
    // The index in each list is the value passed, so Blank is 0, Navi or Necessary is 1, and Mail
    // or Unnecessary is 2.
    for (int kind = 0; kind < 3; ++kind) {
        connect(contact.at(kind), &QAction::triggered, this, [this, kind] { m_workflow->SetContactMethod(kind); });
        connect(evaluation.at(kind), &QAction::triggered, this,
                [this, kind] { m_workflow->SetEvaluationMark(kind); });
    }

    connect(a.ActionGetDisplayInfo, &QAction::triggered, m_seller, &SellerController::CaptureSellerInfo);
    connect(a.PopupMenuMemoNaviName, &QAction::triggered, this, [this] { m_seller->TakeSelection(true); });
    connect(a.PopupMenuMemoNaviMainMail, &QAction::triggered, this, [this] { m_seller->TakeSelection(false); });
    connect(a.ActionMailerStart, &QAction::triggered, m_seller, &SellerController::MailerStart);
    // The menu is rebuilt each time it opens instead of once at start.
    for (QMenu *menu : {a.MainMenuToolMailerSend, a.PopupMenuBidListMailerSend}) {
        // Templates made meanwhile show the next time the menu opens.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { m_seller->BuildMailerMenus({menu}); });
    }

    // After the tabs are read again, the page switch runs so that the commands and panels follow
    // whichever page is now active.
    connect(a.ActionTabRead, &QAction::triggered, this, [this] {
        m_tabs->ReadTabs();
        PageControlMainChange();
    });
    connect(a.ActionTabAdd, &QAction::triggered, m_tabs, &ListTabController::AddTab);
    connect(a.ActionTabReName, &QAction::triggered, m_tabs, &ListTabController::RenameActiveTab);
    connect(a.ActionTabDelete, &QAction::triggered, m_tabs, &ListTabController::DeleteActiveTab);
}
