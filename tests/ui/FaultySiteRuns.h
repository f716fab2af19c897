#pragma once
// The download jobs against a broken or hostile site, shared by
// tests/ui/tst_faultysite.cpp (each job ends with its failure message and
// stores nothing) and bench/bench_faulty_site.cpp (how long the window's
// thread went without serving its events meanwhile): the transport's limits,
// the site with its fault, the faults, and the meter of the window's gaps.
#include "DealWindowSupport.h"
#include "site/Html.h"
#include "ui/main/DetailDownloadController.h"
#include "ui/main/NaviDownloadController.h"

#include <QElapsedTimer>
#include <QTimer>

namespace FaultySite {

// The transport's limits while these run: a byte a second keeps the time-out
// from ending a drip, the time limit must.
constexpr int Timeout = 1500;
constexpr int TimeLimit = 3000;

inline void SetTransportLimits()
{
    html::SetDefaultTimeout(Timeout);
    html::SetDefaultTimeLimit(TimeLimit);
    html::SetDefaultMaxBodySize(1024 * 1024);
}

// The double's fault switches (tools/sitedouble/SiteFaults.h).
inline constexpr const char *Faults[] = {"hangAfterHeaders", "hangMidBody", "resetMidBody",
                                          "randomBody",       "serverError", "redirectLoop",
                                          "redirectOtherScheme", "endlessBody", "slowDrip"};

// w1 with `messages` messages (the first two stored before the faults), and
// `faults` on the pages they name.
inline QJsonObject SiteWith(int messages, const QJsonObject &faults = QJsonObject())
{
    QJsonObject s = DealWindow::site(3);
    QJsonArray accounts = s.value(QStringLiteral("accounts")).toArray();
    QJsonObject buyer = accounts.at(0).toObject();
    QJsonArray list = buyer.value(QStringLiteral("won")).toArray();
    QJsonObject w1 = list.last().toObject();
    QJsonArray navi;
    for (int k = 1; k <= messages; ++k)
        navi.append(QJsonObject{{QStringLiteral("body"), QStringLiteral("メッセージ %1").arg(k)},
                                {QStringLiteral("sent"), k == 2}});
    w1.insert(QStringLiteral("navi"), navi);
    list.replace(list.size() - 1, w1);
    buyer.insert(QStringLiteral("won"), list);
    accounts.replace(0, buyer);
    s.insert(QStringLiteral("accounts"), accounts);
    s.insert(QStringLiteral("faults"), faults);
    return s;
}

// The window opened on the site with the won list and the first two messages
// of w1 stored.
inline bool OpenWithW1Stored(std::unique_ptr<WindowFixture> &f)
{
    if (!DealWindow::openWithWonList(f, SiteWith(2)))
        return false;
    DealWindow::selectAuctions(f->window->Widgets().FrameBidMain, {QStringLiteral("w1")});
    return DealWindow::runJob(f->window->Jobs(), [&] { return f->window->NaviDownloads().DownloadSelected(); });
}

// A download job and the one page of it that gets the fault.
struct Job
{
    const char *name;
    QString faultyPage;
    std::function<bool(TFormNavi &)> start;   // with w1 selected
};
inline QList<Job> Jobs()
{
    return {
        {"won list", QStringLiteral("/jp/show/mystatus?alocale=0jp&select=won&apg=1"),
         [](TFormNavi &w) { return w.Downloads().DownloadAll(); }},
        {"detail", QStringLiteral("/jp/auction/w1"), [](TFormNavi &w) { return w.Details().DownloadSelected(); }},
        {"navi contact page", QStringLiteral("/jp/show/contact?aID=w1"),
         [](TFormNavi &w) { return w.NaviDownloads().DownloadSelected(); }},
        {"navi message page", QStringLiteral("/show/contact_detail"),
         [](TFormNavi &w) { return w.NaviDownloads().DownloadSelected(); }},
    };
}
enum JobIndex { WonListJob, DetailJob, NaviContactJob, NaviMessageJob };

// The longest time the thread went without serving its events, measured by
// a timer that should tick every 10 ms.
class GapMeter
{
public:
    GapMeter()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = qMax(m_longest, m_sinceTick.restart());
        });
        m_sinceTick.start();
        m_timer.start();
    }
    qint64 longest() const { return qMax(m_longest, m_sinceTick.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
};

} // namespace FaultySite
