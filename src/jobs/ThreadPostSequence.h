#pragma once
// The thread of a posting job (navi messages, evaluations): it only walks the
// items. Every page step of an item runs on the GUI thread (the browser lives
// there): the worker asks for an item with itemRequested(), waits until the
// window answers with ItemDone(), and goes on with the next one.
//
// The worker holds at a pause between items; a stop requested before an item
// ends the walk (that item and the rest are not started); a cancel ends it at
// once. An item whose post may have happened is never started again.
#include <QList>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include "jobs/JobWorker.h"

namespace PostStatus {
enum Value : int {
    Posted = 0,      // the result page confirmed the post
    NotPosted = 1,   // the result page did not confirm it, or nothing was sent
    Stopped = 2,     // stopped by the user before the point of no return
    MayHavePosted = 3 // a page step failed after the posting button was pressed
};
}

class ThreadPostSequence : public JobWorker
{
    Q_OBJECT
public:
    explicit ThreadPostSequence(QObject *parent = nullptr);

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
    virtual int ItemCount() const = 0;
    // After an item: its lines for the message list (batch workers).
    virtual void ItemFinished(int index, int status, const QString &resultText);
    // The batch's line for an item: `doneText` after a confirmed post, the
    // stop line, or the item named with its result text.
    void ReportItem(const QString &aid, const QString &sellerId, int status, const QString &resultText,
                    const QString &doneText);
    void Work() override;

private:
    QMutex m_mutex;
    QWaitCondition m_answered;
    int m_answeredIndex = -1;
    int m_answerStatus = 0;
    QString m_answerText;
};
