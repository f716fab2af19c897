/*
 * Walks the post requests in order. For each one it asks the GUI thread through itemRequested,
 * waits until ItemDone answers for that same index, then records and reports the outcome. The
 * answer passes through three fields guarded by m_mutex and signalled by m_answered.
 */
#include "jobs/ThreadPostSequence.h"

#include <QMutexLocker>

ThreadPostSequence::ThreadPostSequence(QObject *parent) : JobWorker(parent) {}

void ThreadPostSequence::ItemDone(int index, int status, const QString &resultText)
{
    QMutexLocker lock(&m_mutex);
    // The waiting loop matches this index, so an answer for any other index leaves the worker
    // waiting.
    m_answeredIndex = index;
    m_answerStatus = status;
    m_answerText = resultText;
    m_answered.wakeAll();
}

void ThreadPostSequence::Work()
{
    const int count = int(Items.size());
    StartProgress(count);
    for (int i = 0; i < count; ++i) {
        CheckPoint();
        const PostRequest &item = Items.at(i);
        if (StopRequested()) {
            Status = PostStatus::Stopped;
            ResultText = QStringLiteral("送信を中止しました");
            Message(PostOutcome::Line(item, Status, ResultText, Batch));
            break;
        }
        if (const QString start = PostOutcome::StartLine(item, Batch); !start.isEmpty())
            Message(start);
        emit itemRequested(i);
        int status = 0;
        QString text;
        {
            QMutexLocker lock(&m_mutex);
            // The window answers every item it was asked for; a cancel ends
            // the wait (the item is then nobody's business any more).
            while (m_answeredIndex != i) {
                // The wait runs in 100 ms slices, so a cancel is noticed even when no answer
                // comes.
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
        Message(PostOutcome::Line(item, status, text, Batch));
        Step();
        // A Stopped answer ends the walk, and the remaining items are never posted.
        if (status == PostStatus::Stopped)
            break;
    }
}
