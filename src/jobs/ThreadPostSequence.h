#pragma once
// The posting job, for navi messages and evaluations alike, one deal or
// many: the thread only walks the post requests. Every page step of a post
// runs on the GUI thread (the browser lives there): the worker asks for a
// post with itemRequested(), waits until the window answers with ItemDone(),
// writes the outcome's line for the message list and goes on with the next.
//
// The worker holds at a pause between posts; a stop requested before a post
// ends the walk (that post and the rest are not started); a cancel ends it
// at once. A post that may have happened is never started again.
#include <QList>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include "jobs/JobWorker.h"
#include "jobs/PostRequest.h"

class ThreadPostSequence : public JobWorker
{
    Q_OBJECT
public:
    explicit ThreadPostSequence(QObject *parent = nullptr);

    // Set before the start.
    QList<PostRequest> Items;
    bool Batch = false;  // the batch's lines (start line, stop line)

    // Answer of the GUI thread for item `index` (any thread may call it).
    void ItemDone(int index, int status, const QString &resultText);

    // The result of every item that ran, in item order (read after the end).
    QList<int> Statuses;
    QStringList ResultTexts;
    // The last item's result.
    int Status = PostStatus::NotPosted;
    QString ResultText;

signals:
    // Run item `index` on the GUI thread and answer with ItemDone().
    void itemRequested(int index);

protected:
    void Work() override;

private:
    QMutex m_mutex;
    QWaitCondition m_answered;
    int m_answeredIndex = -1;
    int m_answerStatus = 0;
    QString m_answerText;
};
