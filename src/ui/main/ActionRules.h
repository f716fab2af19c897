#pragma once
// Which commands of the main window may run now: one rule over the running
// job, the login state and the active page, computed in one place. The
// window applies the result to its actions and controls whenever one of the
// inputs changes.
namespace ActionRules {

struct Context
{
    int jobKind = 0;            // 0 when no job runs
    bool stopQuestionOpen = false;
    bool loginInProgress = false;
    bool batchRunning = false;  // the start-up batch logs in account after account
    bool refreshRunning = false; // a background refresh turn runs (its own jobs and logins)
    bool endTimeBusy = false;   // the end-time question to the web API runs
    int pageTag = 0;            // 0 main list, -1 navi tab, else a user tab's ID
    bool databaseOpen = true;

    // The navi messages on the active page: the navi tab's folder list, or a
    // list tab's per-auction list.
    int naviFolderState = -1;          // navi tab: kind of the selected folder (0 received, 1 sent), -1 none
    bool naviFolderTopLevel = true;    // navi tab: the selected folder is a top-level one
    bool naviPanelVisible = false;     // list tab: its navi panel is shown
    bool naviPanelShowsAuction = false; // list tab: and it shows an auction's messages
    int naviSelected = 0;              // messages selected in the active navi list
    bool naviSelectedReceived = false; // exactly one selected, and it is a received message
};

struct States
{
    bool downloadNew = false;      // ActionBidDownloadNow
    bool downloadAll = false;      // ActionBidDownload
    bool detailDownload = false;   // ActionBidDetailedDownload
    bool promptDownload = false;   // ActionBidPromptDecisionDownload
    bool naviDownload = false;     // ActionNaviDownloadSelect, ActionNaviDownloadShow
    bool stopJob = false;          // "ダウンロード中止(&Q)"
    bool login = false;            // the login buttons, the login menus, the tray logins
    bool search = false;           // the frames' search buttons
    bool rowDrag = false;          // dragging rows onto tabs
    bool tabMove = false;          // the "タブ移動(&T)" menus
    bool listCommands = false;     // flags, contact, evaluation mark, CSV of the list, panels
    bool tabEdit = false;          // rename and delete of a user tab
    bool pages = false;            // switching pages
    bool settings = false;         // the settings dialog
    bool listViews = false;        // find, select all, the windows on the selection, navi CSV, icons

    bool naviMenu = false;         // the "ナビ(&N)" menu
    bool naviOpenMessage = false;  // ActionNaviOpenMessage
    bool naviUnseal = false;       // ActionNaviUnsealing, ActionNaviUnunsealing
    bool naviReceivedCommands = false; // ActionNaviReply
    bool naviMake = false;         // ActionNaviMake: a new post (the send itself waits for the job)
    bool naviDelete = false;       // ActionDeleteNavi (a list tab's navi panel shows an auction)
    bool folderNew = false;        // "フォルダ新規作成(&N)"
    bool folderEdit = false;       // ActionTreeNaviReNameFolder, ActionTreeNaviDeleteFolder
};

States Compute(const Context &c);

} // namespace ActionRules
