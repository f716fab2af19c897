// How long the window's thread goes without serving its events while a
// download job runs against a broken or hostile site: every download job
// against every fault switch of the site double (the same runs as
// tests/ui/tst_faultysite.cpp), measured by a timer that should tick every
// 10 ms. Beside each figure, the longest gap of the same timer over the same
// time while the window is idle, in the same run: what the machine itself
// adds. Printed: both per run, and the worst of each (goal: the window's
// worst gap at most 100 ms).
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_faulty_site
#include "FaultySiteRuns.h"

#include <QApplication>

#include <cstdio>

using namespace FaultySite;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    PasswordStore::UseRunOnly();
    SetTransportLimits();
    std::unique_ptr<WindowFixture> f;
    if (!OpenWithW1Stored(f)) {
        std::fprintf(stderr, "the window did not open on the site double\n");
        return 1;
    }
    qint64 worstJob = 0, worstIdle = 0;
    for (const Job &job : Jobs()) {
        for (const char *fault : Faults) {
            if (!f->site().setFixture(SiteWith(3, QJsonObject{{job.faultyPage, QString::fromLatin1(fault)}})))
                return 1;
            DealWindow::selectAuctions(f->window->Widgets().FrameBidMain, {QStringLiteral("w1")});
            qint64 gap = 0, took = 0;
            {
                GapMeter gaps;
                QElapsedTimer clock;
                clock.start();
                if (!DealWindow::runJob(f->window->Jobs(), [&] { return job.start(*f->window); })) {
                    std::fprintf(stderr, "%s, %s: the job did not end\n", job.name, fault);
                    return 1;
                }
                took = clock.elapsed();
                gap = gaps.longest();
            }
            qint64 idle = 0;
            {
                GapMeter gaps;
                QTest::qWait(int(took));
                idle = gaps.longest();
            }
            worstJob = qMax(worstJob, gap);
            worstIdle = qMax(worstIdle, idle);
            std::printf("%-18s %-20s job %5lld ms, longest gap %4lld ms (idle window: %4lld ms)\n", job.name,
                        fault, static_cast<long long>(took), static_cast<long long>(gap),
                        static_cast<long long>(idle));
            std::fflush(stdout);
        }
    }
    std::printf("worst gap while a job ran: %lld ms, while idle: %lld ms (goal: at most 100 ms)\n",
                static_cast<long long>(worstJob), static_cast<long long>(worstIdle));
    return 0;
}
