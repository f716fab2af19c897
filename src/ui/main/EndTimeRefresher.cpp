#include "ui/main/EndTimeRefresher.h"

#include "core/TextUtils.h"
#include "site/HtmlYahoo.h"
#include "storage/BidListQuery.h"
#include "ui/main/FrameBid.h"

#include <QCoreApplication>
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

qint64 tabNumber(const QString &tabId)
{
    bool ok = false;
    const qint64 n = tabId.toLongLong(&ok);
    return ok ? n : 0;
}

} // namespace

void TEndTimeRefresher::TimerEndDateTimeTimer()
{
    if (m_jobRunning && m_jobRunning())
        return;
    emit downloadActionsEnabled(false);
    QCoreApplication::processEvents();

    QList<QPointer<TFrameBid>> frames;
    if (m_frames) {
        QList<TFrameBid *> raw = m_frames();
        std::stable_sort(raw.begin(), raw.end(), [](TFrameBid *a, TFrameBid *b) {
            return tabNumber(a->tabId()) < tabNumber(b->tabId());
        });
        for (TFrameBid *f : raw)
            if (f)
                frames.append(f);
    }
    QPointer<TFrameBid> owner;
    for (const auto &f : frames) {
        if (f && f->hasMissingEndTimes()) {
            owner = f;
            break;
        }
    }
    if (!owner) {
        m_timer->stop();
        emit downloadActionsEnabled(true);
        return;
    }

    const QString auctionId = owner->frontMissingEndTime();
    const QString loginId = owner->loginId();
    QString endTime;
    try {
        endTime = EndTimeWithYear(m_source ? m_source(auctionId) : QString());
    } catch (const std::invalid_argument &) {
        endTime.clear();   // an answer that is not a time stores nothing
    }
    if (!endTime.isEmpty()) {
        try {
            StoreEndTime(loginId, auctionId, endTime);
            const QString tab = QString::number(TabIdOfAuction(loginId, auctionId));
            for (const auto &f : frames) {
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
    emit downloadActionsEnabled(true);
}
