#include "jobs/ThreadEvaluationSend.h"

void ThreadEvaluationSend::ItemFinished(int index, int status, const QString &resultText)
{
    if (index >= Items.size())
        return;
    const EvaluationPostItem &item = Items.at(index);
    if (status == PostStatus::Posted)
        Message(item.aid + QStringLiteral("：評価完了(") + item.displayId + QStringLiteral(")"));
    else if (status == PostStatus::Stopped)
        Message(QStringLiteral("一括送信を中止しました。"));
    else
        Message(item.aid + QStringLiteral("(") + item.displayId + QStringLiteral(")：") + resultText);
}
