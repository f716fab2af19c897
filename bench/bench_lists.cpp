// The lists of a long history, measured from outside on a real X display (run
// it under xvfb-run): the real program is started on a generated data folder
// (100,000 auctions with 1,000,000 messages; --small: 20,000 with 200,000),
// waits until its list is filled, and is then driven by keys the way a user
// does it:
//   navi tab      - Ctrl+PageDown shows the navi tab (the received folder,
//                   half of the messages),
//   folder switch - Down through the tree to the sent folder (the other half)
//                   and Up back to the received one,
//   list end/home - End and Home in the navi list (the far rows read),
//   won list      - Ctrl+PageUp back to the won list, a click on the headers
//                   of the price and the title (a sort each), a title
//                   searched for from the search panel, the flag filter
//                   "支払い: 未" applied, a click in the list, End and Home, about 1,000 rows selected with
//                   Shift+PageDown, and "支払いを済にする" from the menu
//                   "フラグ(&M)" (Alt+M, Q) set on them.
// For each step: the GUI thread's last busy moment after the key (its last
// paint), the longest wait for an answer to a ping sent every 50 ms, and how
// much the resident memory grew. Medians over the rounds; --against another
// build's program runs the same steps in the same rounds.
//   bench_lists [rounds] [--small] [--keep] [--reuse <folder>] [--against <tessaly>]
//               [--program <the tessaly to measure instead of this build's>]

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

// Last: the X11 headers define names that Qt's headers use.
#include "OutsideRun.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

struct Step
{
    double doneMs = 0;
    double freezeMs = 0;
    double grewMb = 0;
};

using Steps = std::map<std::string, std::vector<Step>>;
const std::vector<std::string> kOrder = {"start (list filled)", "navi tab", "folder: down to sent", "folder: up to received",
                                         "navi list: End", "navi list: Home", "won list tab", "won list: sort by price",
                                         "won list: sort by title", "won list: search a title", "won list: flag filter",
                                         "won list: End", "won list: Home", "won list: flag on ~1,000 rows"};

void runOnce(OutsideRun::Display &display, const QString &program, const QString &dir, Steps &out)
{
    const OutsideRun::Stretch started = display.start(program, dir, QStringLiteral("Tessaly"));
    out["start (list filled)"].push_back({started.allDoneMs, started.freezeMs, display.peakMb()});
    auto step = [&](const char *name, KeySym key, unsigned int modifiers) {
        const double before = display.residentMb();
        const OutsideRun::Stretch s = display.key(key, modifiers);
        out[name].push_back({s.doneMs, s.freezeMs, display.residentMb() - before});
    };
    if (const char *shot = std::getenv("BENCH_SHOT"))
        display.shot(QString::fromLocal8Bit(shot));
    step("navi tab", XK_Next, ControlMask);
    if (const char *shot = std::getenv("BENCH_SHOT"))
        display.shot(QString::fromLocal8Bit(shot) + QStringLiteral(".navi.ppm"));
    // The tab row has the focus after the switch; the folder tree is next.
    display.key(XK_Tab, 0);
    display.key(XK_Down, 0);
    display.key(XK_Down, 0);
    step("folder: down to sent", XK_Down, 0);
    display.key(XK_Up, 0);
    display.key(XK_Up, 0);
    step("folder: up to received", XK_Up, 0);
    display.key(XK_Tab, 0);
    step("navi list: End", XK_End, 0);
    step("navi list: Home", XK_Home, 0);
    step("won list tab", XK_Prior, ControlMask);
    // Where the parts are in the window of 1280 x 800 the program opens with
    // (BENCH_SHOT=<file.ppm> saves a picture of it after the start).
    auto clickStep = [&](const char *name, double x, double y) {
        const double before = display.residentMb();
        const OutsideRun::Stretch s = display.click(x, y);
        out[name].push_back({s.doneMs, s.freezeMs, display.residentMb() - before});
    };
    clickStep("won list: sort by price", 800 / 1280.0, 195 / 800.0);
    clickStep("won list: sort by title", 330 / 1280.0, 195 / 800.0);
    display.click(260 / 1280.0, 168 / 800.0);       // the title edit
    display.key(XK_9, 0, 100);
    display.key(XK_9, 0, 100);
    step("won list: search a title", XK_Return, 0);
    display.key(XK_BackSpace, 0, 100);
    display.key(XK_BackSpace, 0, 100);
    display.click(590 / 1280.0, 156 / 800.0);       // 支払い: 未
    clickStep("won list: flag filter", 57 / 1280.0, 127 / 800.0);   // 絞込
    if (const char *shot = std::getenv("BENCH_SHOT"))
        display.shot(QString::fromLocal8Bit(shot) + QStringLiteral(".filtered.ppm"));
    display.click(740 / 1280.0, 156 / 800.0);       // 受取り: 未 as well, the paid ones are the rest
    display.click(590 / 1280.0, 156 / 800.0);
    display.click(635 / 1280.0, 156 / 800.0);       // 支払い: 両方
    display.click(800 / 1280.0, 156 / 800.0);       // 受取り: 両方
    display.click(57 / 1280.0, 127 / 800.0);
    display.click(0.5, 0.4);
    step("won list: End", XK_End, 0);
    step("won list: Home", XK_Home, 0);
    for (int k = 0; k < 60; ++k)
        display.key(XK_Next, ShiftMask, 60);
    display.key(XK_m, Mod1Mask, 200);
    step("won list: flag on ~1,000 rows", XK_q, 0);
    display.stop();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 && QByteArray(argv[1]).toInt() > 0 ? QByteArray(argv[1]).toInt() : 3;
    const bool small = app.arguments().contains(QStringLiteral("--small"));
    const int programAt = int(app.arguments().indexOf(QStringLiteral("--program")));
    const QString program = programAt > 0 && programAt + 1 < app.arguments().size()
        ? QFileInfo(app.arguments().at(programAt + 1)).absoluteFilePath()
        : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../tessaly"));
    OutsideRun::Display display;
    if (!display.ok()) {
        std::fprintf(stderr, "no X display: run under xvfb-run\n");
        return 2;
    }
    SiteDouble site;
    if (!OutsideRun::startSite(site))
        return 1;
    const OutsideRun::DataRoot data(app.arguments());
    const QDir root = data.dir();
    const int auctions = small ? 20000 : 100000;
    const QString dir = root.filePath(small ? QStringLiteral("lists_20k") : QStringLiteral("lists_100k"));
    if (data.takenAgain(dir)) {
        OutsideRun::pointAtSite(dir, site.baseUrl());
    } else {
        QDir().mkpath(dir);
        std::printf("generating %d auctions with %d messages ...\n", auctions, auctions * 10);
        std::fflush(stdout);
        if (!OutsideRun::makeDataFolder(dir, auctions, 10, site.baseUrl()))
            return 1;
    }
    const int againstAt = int(app.arguments().indexOf(QStringLiteral("--against")));
    const QString against = againstAt > 0 && againstAt + 1 < app.arguments().size()
        ? QFileInfo(app.arguments().at(againstAt + 1)).absoluteFilePath() : QString();

    Steps mine, theirs;
    for (int r = 0; r < rounds; ++r) {
        runOnce(display, program, dir, mine);
        if (!against.isEmpty())
            runOnce(display, against, dir, theirs);
    }
    auto print = [](const char *title, Steps &steps) {
        std::printf("\n%s\n%-28s %12s %12s %12s\n", title, "step", "shown ms", "freeze ms", "memory MB");
        for (const std::string &name : kOrder) {
            std::vector<double> done, freeze, grew;
            for (const Step &s : steps[name]) {
                done.push_back(s.doneMs);
                freeze.push_back(s.freezeMs);
                grew.push_back(s.grewMb);
            }
            std::printf("%-28s %12.0f %12.0f %12.0f%s\n", name.c_str(), OutsideRun::median(done),
                        OutsideRun::median(freeze), OutsideRun::median(grew),
                        name == kOrder.front() ? "  (peak)" : "  (grew)");
        }
    };
    print(qPrintable(QStringLiteral("this build (%1 auctions)").arg(auctions)), mine);
    if (!against.isEmpty())
        print(qPrintable(QStringLiteral("against %1").arg(against)), theirs);
    std::printf("\ngoals: navi tab and folder switch shown <= 150 ms after the key, no freeze > 50 ms, "
                "memory grows < 50 MB\n");
    return 0;
}
