#include "ui/main/ActionRules.h"

namespace ActionRules {

States Compute(const Context &c)
{
    States s;
    const bool naviTab = c.pageTag == -1;
    const bool loginBusy = c.loginInProgress || c.batchRunning;
    const bool jobBusy = c.jobKind != 0;
    const bool idle = c.databaseOpen && !jobBusy && !loginBusy;

    // Downloads wait for the job, the login and the end-time question.
    const bool downloads = idle && !c.endTimeBusy;
    s.downloadNew = downloads;
    s.downloadAll = downloads;
    s.naviDownload = downloads && !naviTab;
    s.detailDownload = downloads && c.pageTag == 0;
    s.promptDownload = downloads;

    s.stopJob = jobBusy && !c.stopQuestionOpen;
    s.login = c.databaseOpen && !jobBusy && !loginBusy;
    s.search = !jobBusy;
    s.rowDrag = !jobBusy;
    s.tabMove = !jobBusy && !naviTab;
    s.listCommands = !naviTab;
    s.tabEdit = c.pageTag != 0 && !naviTab;
    s.pages = !c.batchRunning;
    s.settings = c.databaseOpen;
    return s;
}

} // namespace ActionRules
