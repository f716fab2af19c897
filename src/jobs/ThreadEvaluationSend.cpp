/*
 * Reports each finished evaluation for its auction and seller, skipping any index past the item
 * list.
 */
#include "jobs/ThreadEvaluationSend.h"

void ThreadEvaluationSend::ItemFinished(int index, int status, const QString &resultText)
{
    if (index < Items.size())
        ReportItem(Items.at(index).aid, Items.at(index).displayId, status, resultText, QStringLiteral("評価完了"));
}
