#include "jobs/ThreadPostSequence.h"

#include <QMutexLocker>

ThreadPostSequence::ThreadPostSequence(QObject *parent) : JobWorker(parent) {}

void ThreadPostSequence::ItemDone(int index, int status, const QString &resultText)
{
    QMutexLocker lock(&m_mutex);
    m_answeredIndex = index;
    m_answerStatus = status;
    m_answerText = resultText;
    m_answered.wakeAll();
}

void ThreadPostSequence::ItemFinished(int, int, const QString &) {}

void ThreadPostSequence::ReportItem(const QString &aid, const QString &sellerId, int status,
                                    const QString &resultText, const QString &doneText)
{
    if (status == PostStatus::Posted)
        Message(aid + QStringLiteral("：") + doneText + QStringLiteral("(") + sellerId + QStringLiteral(")"));
    else if (status == PostStatus::Stopped)
        Message(QStringLiteral("一括送信を中止しました。"));
    else
        Message(aid + QStringLiteral("(") + sellerId + QStringLiteral(")：") + resultText);
}

void ThreadPostSequence::Work()
{
    const int count = ItemCount();
    StartProgress(count);
    for (int i = 0; i < count; ++i) {
        CheckPoint();
        if (StopRequested()) {
            Status = PostStatus::Stopped;
            ResultText = QStringLiteral("送信を中止しました");
            ItemFinished(i, Status, ResultText);
            break;
        }
        emit itemRequested(i);
        int status = 0;
        QString text;
        {
            QMutexLocker lock(&m_mutex);
            // The window answers every item it was asked for; a cancel ends
            // the wait (the item is then nobody's business any more).
            while (m_answeredIndex != i) {
                m_answered.wait(&m_mutex, 100);
                if (Cancelled()) {
                    lock.unlock();
                    CheckPoint();
                }
            }
            status = m_answerStatus;
            text = m_answerText;
        }
        Status = status;
        ResultText = text;
        Statuses.append(status);
        ResultTexts.append(text);
        ItemFinished(i, status, text);
        Step();
        if (status == PostStatus::Stopped)
            break;
    }
}
