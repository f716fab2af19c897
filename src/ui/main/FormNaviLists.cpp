// The main window's list parts: find, selection, copy, CSV export and end
// times (ListCommandsController), the windows on the selection
// (ListWindowsController) and the row icons (RowIconController). The window
// creates them and routes their commands; what they do lives in them.
#include "ui/main/FormNavi.h"

#include "ui/main/ListCommandsController.h"
#include "ui/main/ListWindowsController.h"
#include "ui/main/MainActions.h"
#include "ui/main/MainWidgets.h"
#include "ui/main/RowIconController.h"

#include <QAction>

// Builds the three controllers before any routing. Each one gets lambdas instead of fixed
// pointers, so every call asks the window for the frame (or frames, or font size) that applies at
// that moment, not the one that applied at creation.
void TFormNavi::CreateListParts()
{
    MainActions &a = *m_actions;
    m_listCommands = new ListCommandsController(*this, a, *m_widgets, this);
    m_listCommands->ActiveFrame = [this] { return ActiveFrame(); };
    m_listCommands->ActiveMessageList = [this] { return ActiveMessageList(); };
    m_listWindows = new ListWindowsController(*this, *m_session, *m_widgets, m_settings, this);
    m_listWindows->ActiveFrame = [this] { return ActiveFrame(); };
    m_listWindows->NaviFontSize = [this] { return NaviFontSize(); };
    m_rowIcons = new RowIconController(*this, a, m_settings, this);
    m_rowIcons->ActiveFrame = [this] { return ActiveFrame(); };
    m_rowIcons->Frames = [this] { return Frames(); };

    // Marks in MainActions each of the listed actions that these parts answer.
    for (QAction *built :
         {a.ActionFindListViewNext, a.ActionFindListViewPrevious, a.ActionAllSelect, a.ActionSameSelect,
          a.ActionCopyBidList, a.ActionCopyAuctionId, a.ActionCopyTitle, a.ActionCopyDisplayId,
          a.ActionCopyDisplayName, a.ActionCopyPrice, a.ActionCopyMemo, a.ActionCsvExportBidList,
          a.ActionCsvExportNaviList, a.ActionShowBrowser, a.ActionShowSelectAuctionIdNaviList,
          a.ActionShowSelectDisplayIdAuctionList, a.ActionShowDeleteBidList, a.ActionFindNavi,
          a.ActionShowIconRegist, a.MainMenuEndDateYear, a.MainMenuEndDateClear})
        a.MarkAvailable(built);
}

// Reads the controllers that CreateListParts stored in m_listCommands, m_listWindows and
// m_rowIcons, so it has to run after that method.
void TFormNavi::RouteListCommands()
{
    MainActions &a = *m_actions;
    ListCommandsController *list = m_listCommands;
    ListWindowsController *windows = m_listWindows;

    connect(a.ActionFindListView, &QAction::triggered, list, &ListCommandsController::Find);
    // Next and previous share one slot: the bool passed to FindNext picks the direction, true for
    // forward and false for backward.
    connect(a.ActionFindListViewNext, &QAction::triggered, list, [list] { list->FindNext(true); });
    connect(a.ActionFindListViewPrevious, &QAction::triggered, list, [list] { list->FindNext(false); });
    connect(a.ActionAllSelect, &QAction::triggered, list, &ListCommandsController::SelectAll);
    connect(a.ActionSameSelect, &QAction::triggered, list, &ListCommandsController::SelectSameSellers);
    connect(a.ActionCopyBidList, &QAction::triggered, list, &ListCommandsController::CopyPendingCell);
    // Each copy action is paired with a fixed sub-item index that CopyCell receives. The index is
    // captured by value, so each connection keeps its own number after the loop moves on.
    const std::pair<QAction *, int> copies[] = {{a.ActionCopyAuctionId, 0}, {a.ActionCopyTitle, 1},
                                                {a.ActionCopyDisplayId, 2}, {a.ActionCopyDisplayName, 3},
                                                {a.ActionCopyPrice, 5},     {a.ActionCopyMemo, 15}};
    for (const auto &copy : copies)
        connect(copy.first, &QAction::triggered, list, [list, sub = copy.second] { list->CopyCell(sub); });
    connect(a.ActionCsvExportBidList, &QAction::triggered, list, &ListCommandsController::ExportBidList);
    connect(a.ActionCsvExportNaviList, &QAction::triggered, list, &ListCommandsController::ExportNaviList);
    connect(a.MainMenuEndDateYear, &QAction::triggered, list, &ListCommandsController::ChangeEndYear);
    connect(a.MainMenuEndDateClear, &QAction::triggered, list, &ListCommandsController::ClearEndTime);

    // Commands that open windows on the selection go to ListWindowsController. The icon registry
    // goes to RowIconController.
    connect(a.ActionShowBrowser, &QAction::triggered, windows, &ListWindowsController::ShowBrowser);
    connect(a.ActionShowSelectAuctionIdNaviList, &QAction::triggered, windows,
            &ListWindowsController::ShowAuctionNaviList);
    connect(a.ActionShowSelectDisplayIdAuctionList, &QAction::triggered, windows,
            &ListWindowsController::ShowSellerAuctions);
    connect(a.ActionShowDeleteBidList, &QAction::triggered, windows, &ListWindowsController::ShowDeletedList);
    connect(a.ActionFindNavi, &QAction::triggered, windows, &ListWindowsController::ShowNaviSearch);
    connect(a.ActionShowIconRegist, &QAction::triggered, m_rowIcons, &RowIconController::OpenRegistry);
}

// Applies settings once the parts exist: the copy column comes from the BidListCopy setting, and
// RowIconController builds its icon menus.
void TFormNavi::ShowListParts()
{
    m_listCommands->SetCopyColumn(m_settings.BidListCopy);
    m_rowIcons->BuildIconMenus();
}
