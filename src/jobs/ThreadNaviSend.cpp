#include "jobs/ThreadNaviSend.h"

void ThreadNaviSend::ItemFinished(int index, int status, const QString &resultText)
{
    if (!ReportItems || index >= Items.size())
        return;
    const NaviPostItem &item = Items.at(index);
    if (status == PostStatus::Posted)
        Message(item.aid + QStringLiteral("：送信完了(") + item.displayId + QStringLiteral(")"));
    else if (status == PostStatus::Stopped)
        Message(QStringLiteral("一括送信を中止しました。"));
    else
        Message(item.aid + QStringLiteral("(") + item.displayId + QStringLiteral(")：") + resultText);
}
