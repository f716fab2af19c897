// Start-up with years of history, measured from outside on a real X display
// (run it under xvfb-run): the real program is started on generated data
// folders (1 auction; 20,000 auctions with 200,000 messages; optionally
// 100,000 with 1,000,000) and a bare Qt window with an empty tree view is
// started as the baseline, in interleaved rounds. For each start it measures
//   mapped  - the window appears on the display,
//   filled  - the last moment the process worked (more than 2 ms of CPU
//             in 20 ms) before it went quiet (the list is filled and painted),
//   freeze  - the longest wait for the window's answer to a _NET_WM_PING
//             sent every 50 ms from the moment it is mapped,
//   memory  - the peak resident memory (VmHWM).
// and prints the medians, with "filled" as a ratio to the bare window.
//   bench_startup [rounds] [--big] [--quick: the small folder only]
//                 [--cookies <a browser profile's cookie file for every folder>]
//                 [--keep: leave the generated data folders for a profiler]
//                 [--reuse <folder kept by an earlier --keep run>: no generating]
//                 [--against <another build's tessaly>: started on the same
//                  folders in the same rounds, for a before/after in one run]
//                 [--login: the buyer is a registered login (its password in
//                  the keyring) and the start-up batch logs in with it at
//                  every start, on a fresh browser profile (a first start);
//                  run under dbus-run-session with scripts/with-test-keyring.sh]
// The longest freeze of all rounds is shown beside the median.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "site/PasswordStore.h"
#include "storage/LoginIdTable.h"

// Last: the X11 headers define names that Qt's headers use.
#include "OutsideRun.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

struct Start
{
    double mappedMs = 0;
    double filledMs = 0;
    double freezeMs = 0;
    double peakMb = 0;
};

using OutsideRun::median;

// The buyer as a registered (main) login whose start-up batch logs in and
// downloads at every start.
bool registerLogin(const QString &dir)
{
    if (!OutsideRun::openDatabaseIn(dir))
        return false;
    LoginIdTable::Replace({{QStringLiteral("heavy_buyer"), true}});
    Db::CloseMainDatabase();
    IniFile ini(Tessaly::SettingFilePath());
    ini.WriteBool(QStringLiteral("Setting"), QStringLiteral("LoginRegistBidDownloadNow"), true);
    ini.WriteInteger(QStringLiteral("Setting"), QStringLiteral("LoginRegistBidDownloadNowLimit"), -1);
    return true;
}

// One start: the program is started, watched until it has been quiet for a
// while, and ended. `freshProfile`: without the browser profile of an
// earlier start (a first start).
Start measure(OutsideRun::Display &display, const QString &program, const QString &dir, bool freshProfile = false)
{
    if (freshProfile)
        QDir(dir + QStringLiteral("/browser")).removeRecursively();
    const OutsideRun::Stretch s = display.start(program, dir, QStringLiteral("Tessaly"));
    Start start{s.mappedMs, s.allDoneMs, s.freezeMs, display.peakMb()};
    display.stop();
    return start;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 && QByteArray(argv[1]).toInt() > 0 ? QByteArray(argv[1]).toInt() : 5;
    const bool big = app.arguments().contains(QStringLiteral("--big"));
    const QString here = QCoreApplication::applicationDirPath();
    const QString program = QDir(here).filePath(QStringLiteral("../tessaly"));
    const QString bare = QDir(here).filePath(QStringLiteral("bench_startup_bare"));
    OutsideRun::Display display;
    if (!display.ok()) {
        std::fprintf(stderr, "no X display: run under xvfb-run\n");
        return 2;
    }

    struct Scenario { const char *name; int auctions; int messagesEach; QString dir; };
    std::vector<Scenario> scenarios = {{"1 auction", 1, 0, {}}};
    if (!app.arguments().contains(QStringLiteral("--quick")))
        scenarios.push_back({"20k auctions, 200k messages", 20000, 10, {}});
    if (big)
        scenarios.push_back({"100k auctions, 1M messages", 100000, 10, {}});
    SiteDouble site;
    if (!OutsideRun::startSite(site))
        return 1;
    const OutsideRun::DataRoot data(app.arguments());
    const QDir root = data.dir();
    for (Scenario &s : scenarios) {
        s.dir = root.filePath(QString::fromLatin1(s.name).replace(QLatin1Char(' '), QLatin1Char('_')));
        if (data.takenAgain(s.dir)) {
            OutsideRun::pointAtSite(s.dir, site.baseUrl());
            continue;
        }
        QDir().mkpath(s.dir);
        std::printf("generating %s ...\n", s.name);
        std::fflush(stdout);
        if (!OutsideRun::makeDataFolder(s.dir, s.auctions, s.messagesEach, site.baseUrl()))
            return 1;
    }
    const bool login = app.arguments().contains(QStringLiteral("--login"));
    if (login) {
        if (!PasswordStore::Write(QStringLiteral("heavy_buyer"), QStringLiteral("pw-heavy"))) {
            std::fprintf(stderr, "no keyring: run under dbus-run-session with scripts/with-test-keyring.sh\n");
            return 1;
        }
        for (const Scenario &s : scenarios)
            if (!registerLogin(s.dir))
                return 1;
    }
    // A browser profile's cookie file for every folder (a kept session).
    const int cookiesAt = int(app.arguments().indexOf(QStringLiteral("--cookies")));
    if (cookiesAt > 0 && cookiesAt + 1 < app.arguments().size()) {
        for (const Scenario &s : scenarios) {
            QDir(s.dir).mkpath(QStringLiteral("browser"));
            QFile::copy(app.arguments().at(cookiesAt + 1), s.dir + QStringLiteral("/browser/Cookies"));
        }
    }
    const QString bareDir = root.filePath(QStringLiteral("bare"));
    QDir().mkpath(bareDir);

    const int againstAt = int(app.arguments().indexOf(QStringLiteral("--against")));
    const QString against = againstAt > 0 && againstAt + 1 < app.arguments().size()
        ? QFileInfo(app.arguments().at(againstAt + 1)).absoluteFilePath() : QString();
    auto againstName = [](const Scenario &s) { return std::string(s.name) + " [against]"; };
    std::map<std::string, std::vector<Start>> results;
    for (int r = 0; r < rounds; ++r) {
        results["bare Qt window"].push_back(measure(display, bare, bareDir));
        for (const Scenario &s : scenarios) {
            results[s.name].push_back(measure(display, program, s.dir, login));
            if (!against.isEmpty())
                results[againstName(s)].push_back(measure(display, against, s.dir, login));
        }
    }
    auto medianOf = [&](const std::string &name, double Start::*field) {
        std::vector<double> v;
        for (const Start &s : results[name])
            v.push_back(s.*field);
        return median(v);
    };
    auto maxOf = [&](const std::string &name, double Start::*field) {
        double m = 0;
        for (const Start &s : results[name])
            m = std::max(m, s.*field);
        return m;
    };
    const double bareFilled = medianOf("bare Qt window", &Start::filledMs);
    const double barePeak = medianOf("bare Qt window", &Start::peakMb);
    std::printf("\n%-40s %12s %12s %12s %12s %20s\n", "data", "filled ms", "mapped ms", "freeze ms", "max freeze",
                "peak MB (over bare)");
    auto line = [&](const std::string &name) {
        const double filled = medianOf(name, &Start::filledMs);
        const double peak = medianOf(name, &Start::peakMb);
        std::printf("%-40s %8.0f (%4.1fx) %9.0f %12.0f %12.0f %12.0f (+%4.0f)\n", name.c_str(), filled,
                    bareFilled > 0 ? filled / bareFilled : 0.0, medianOf(name, &Start::mappedMs),
                    medianOf(name, &Start::freezeMs), maxOf(name, &Start::freezeMs), peak, peak - barePeak);
    };
    line("bare Qt window");
    for (const Scenario &s : scenarios) {
        line(s.name);
        if (!against.isEmpty())
            line(againstName(s));
    }
    std::printf("\ngoals: filled <= 2x bare at 20k and <= 3x bare at 100k; "
                "peak <= bare + 100 MB at 100k before the first login\n");
    return 0;
}
