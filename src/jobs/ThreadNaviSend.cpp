/*
 * Reports each finished post on the message list, only when ReportItems is set.
 */
#include "jobs/ThreadNaviSend.h"

void ThreadNaviSend::ItemFinished(int index, int status, const QString &resultText)
{
    if (ReportItems && index < Items.size())
        ReportItem(Items.at(index).aid, Items.at(index).displayId, status, resultText, QStringLiteral("送信完了"));
}
