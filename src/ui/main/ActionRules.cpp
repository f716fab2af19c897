#include "ui/main/ActionRules.h"

namespace ActionRules {

States Compute(const Context &c)
{
    States s;
    const bool naviTab = c.pageTag == -1;
    const bool loginBusy = c.loginInProgress || c.batchRunning || c.refreshRunning;
    const bool jobBusy = c.jobKind != 0;
    const bool idle = c.databaseOpen && !jobBusy && !loginBusy;

    // Downloads wait for the job, the login and the end-time question.
    const bool downloads = idle && !c.endTimeBusy;
    s.downloadNew = downloads;
    s.downloadAll = downloads;
    s.naviDownload = downloads && !naviTab;
    s.detailDownload = downloads && c.pageTag == 0;
    s.promptDownload = downloads;

    // A background refresh stops at once, between its jobs too.
    s.stopJob = (jobBusy || c.refreshRunning) && !c.stopQuestionOpen;
    s.login = c.databaseOpen && !jobBusy && !loginBusy;
    // A navi download leaves the lists to the user: only its counts change.
    s.search = !jobBusy || c.jobKind == 2;
    s.rowDrag = !jobBusy;
    s.tabMove = !jobBusy && !naviTab;
    s.listCommands = !naviTab;
    s.tabEdit = c.pageTag != 0 && !naviTab;
    s.pages = !c.batchRunning;
    s.settings = c.databaseOpen;
    s.listViews = c.databaseOpen;

    if (!c.databaseOpen)
        return s;
    if (naviTab) {
        // Received folders are opened and answered; sent ones only read.
        const bool folder = c.naviFolderState >= 0;
        s.naviMenu = true;
        s.naviOpenMessage = folder;
        s.naviUnseal = c.naviFolderState == 0;
        s.naviReceivedCommands = c.naviFolderState == 0;
        s.folderNew = folder;
        s.folderEdit = folder && !c.naviFolderTopLevel;
        s.naviMake = folder;
    } else {
        const bool one = c.naviPanelVisible && c.naviSelected == 1;
        s.naviMenu = c.naviPanelVisible;
        s.naviOpenMessage = one;
        s.naviUnseal = one && c.naviSelectedReceived;
        s.naviReceivedCommands = s.naviUnseal;
        s.naviDelete = c.naviPanelShowsAuction && !jobBusy;
        s.naviMake = true;
    }
    return s;
}

} // namespace ActionRules
