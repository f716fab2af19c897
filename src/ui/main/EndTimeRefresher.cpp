/*
 * Fills in missing auction end times one at a time on a timer. Each tick picks the frame with the
 * lowest tab number that still queues auctions without an end time. It asks the end-time source
 * about the front auction on a worker thread through SiteAsk. answered() adds the year, stores the
 * time, shows it in the frame of the auction's tab and pops the queue. m_busy covers the time from
 * question to answer, so ticks in between do nothing. The timer stops itself once no frame has
 * anything queued.
 */
#include "ui/main/EndTimeRefresher.h"

#include "core/TextUtils.h"
#include "site/HtmlYahoo.h"
#include "site/SiteAsk.h"
#include "storage/BidListQuery.h"
#include "ui/main/FrameBid.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <stdexcept>

TEndTimeRefresher::TEndTimeRefresher(QObject *parent)
    : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(IntervalMs);
    connect(m_timer, &QTimer::timeout, this, &TEndTimeRefresher::TimerEndDateTimeTimer);
    // Default source: a fresh site object is made for each question, inside the lambda that runs
    // off the GUI thread.
    m_source = [](const QString &auctionId) {
        htmlYahoo site;
        return site.EndTimeOf(auctionId);
    };
}

void TEndTimeRefresher::setFramesProvider(std::function<QList<TFrameBid *>()> frames)
{
    m_frames = std::move(frames);
}

void TEndTimeRefresher::setJobRunning(std::function<bool()> jobRunning)
{
    m_jobRunning = std::move(jobRunning);
}

void TEndTimeRefresher::setEndTimeSource(std::function<QString(const QString &)> source)
{
    m_source = std::move(source);
}

void TEndTimeRefresher::start(int intervalMs)
{
    m_timer->start(intervalMs);
}

void TEndTimeRefresher::stop() { m_timer->stop(); }

bool TEndTimeRefresher::isActive() const { return m_timer->isActive(); }

namespace {

// Tab IDs are numeric text. Text that does not parse sorts as 0, ahead of every positive ID.
qint64 tabNumber(const QString &tabId)
{
    bool ok = false;
    const qint64 n = tabId.toLongLong(&ok);
    return ok ? n : 0;
}

} // namespace

QList<QPointer<TFrameBid>> TEndTimeRefresher::framesInTabOrder() const
{
    QList<QPointer<TFrameBid>> frames;
    if (m_frames) {
        QList<TFrameBid *> raw = m_frames();
        // stable_sort keeps the provider's order among frames with equal tab numbers.
        std::stable_sort(raw.begin(), raw.end(), [](TFrameBid *a, TFrameBid *b) {
            return tabNumber(a->tabId()) < tabNumber(b->tabId());
        });
        for (TFrameBid *f : raw)
            if (f)
                frames.append(f);
    }
    return frames;
}

void TEndTimeRefresher::TimerEndDateTimeTimer()
{
    // A pending question or a running job skips the tick but leaves the timer running, so a later
    // tick tries again.
    if (m_busy || (m_jobRunning && m_jobRunning()))
        return;
    QPointer<TFrameBid> owner;
    for (const auto &f : framesInTabOrder()) {
        if (f && f->hasMissingEndTimes()) {
            owner = f;
            break;
        }
    }
    if (!owner) {
        // With every queue empty the timer stops. A frame's searchFinished signal starts it again.
        m_timer->stop();
        return;
    }

    const QString auctionId = owner->frontMissingEndTime();
    const QString loginId = owner->loginId();
    m_busy = true;
    emit busyChanged(true);
    // The source is copied, so a later setEndTimeSource does not affect a question in flight. The
    // owner is held through a QPointer because the frame may be deleted before the answer arrives.
    auto source = m_source;
    SiteAsk::Ask<QString>(
        this, [source, auctionId] { return source ? source(auctionId) : QString(); },
        [this, owner, loginId, auctionId](QString answer) { answered(owner, loginId, auctionId, answer); });
}

void TEndTimeRefresher::answered(QPointer<TFrameBid> owner, const QString &loginId, const QString &auctionId,
                                 const QString &answer)
{
    QString endTime;
    try {
        endTime = EndTimeWithYear(answer);
    } catch (const std::invalid_argument &) {
        endTime.clear();   // an answer that is not a time stores nothing
    }
    // The list may have been filled for another account meanwhile: only its
    // own auction is completed.
    if (!endTime.isEmpty() && owner && owner->loginId() == loginId) {
        try {
            StoreEndTime(loginId, auctionId, endTime);
            // The auction's tab is looked up in the database, because the auction may now sit in a
            // tab other than the one whose queue held it. Only the first frame with that tab ID is
            // updated.
            const QString tab = QString::number(TabIdOfAuction(loginId, auctionId));
            for (const auto &f : framesInTabOrder()) {
                if (f && f->tabId() == tab) {
                    f->SetEndTimeOfAuction(auctionId, endTime);
                    break;
                }
            }
        } catch (const std::exception &) {
            // The database refused: the auction stays without an end time and
            // is queued again by the next fill.
        }
    }
    // A search may have emptied the queue meanwhile; take only our auction.
    if (owner && owner->frontMissingEndTime() == auctionId)
        owner->popMissingEndTime();
    // The busy flag clears on every path, including an unreadable answer, a refused store or a
    // deleted owner, so the next tick can ask again.
    m_busy = false;
    emit busyChanged(false);
}
