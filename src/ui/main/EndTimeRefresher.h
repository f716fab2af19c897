#pragma once

// Completes the end times that were empty when a won-auction list was filled:
// one auction every 20 seconds, asked from the auction web API (off the GUI
// thread), stored with its year and shown in the list that holds the auction.

#include <QObject>
#include <QPointer>
#include <QList>
#include <QString>

#include <functional>

class QTimer;
class TFrameBid;

class TEndTimeRefresher : public QObject
{
    Q_OBJECT
public:
    static constexpr int IntervalMs = 20000;

    explicit TEndTimeRefresher(QObject *parent = nullptr);

    // The list frames of the window (any order).
    void setFramesProvider(std::function<QList<TFrameBid *>()> frames);
    // True while a download or posting job runs; the tick then does nothing.
    void setJobRunning(std::function<bool()> jobRunning);
    // Where end times come from; the auction web API by default. Returns the
    // year-less end time or an empty text. Runs on a worker thread.
    void setEndTimeSource(std::function<QString(const QString &auctionId)> source);

    // TimerEndDateTime.
    QTimer *timer() const { return m_timer; }
    void start(int intervalMs = IntervalMs);
    void stop();
    bool isActive() const;

    // One tick: completes the front auction of the first frame (lowest tab ID)
    // whose queue is not empty, or stops the timer when every queue is empty.
    void TimerEndDateTimeTimer();
    // A question to the web API is under way.
    bool Busy() const { return m_busy; }

signals:
    // The download actions are off while a question is under way.
    void busyChanged(bool busy);

private:
    QTimer *m_timer;
    std::function<QList<TFrameBid *>()> m_frames;
    std::function<bool()> m_jobRunning;
    std::function<QString(const QString &)> m_source;
    bool m_busy = false;

    void answered(QPointer<TFrameBid> owner, const QString &loginId, const QString &auctionId,
                  const QString &answer);
    QList<QPointer<TFrameBid>> framesInTabOrder() const;
};
