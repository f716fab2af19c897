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
// and prints the medians, with "filled" as a ratio to the bare window, and
// the longest freeze of all rounds.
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
#include "SiteDouble.h"
#include "core/Constants.h"
#include "site/PasswordStore.h"
#include "storage/Database.h"
#include "storage/IniFile.h"
#include "storage/LoginIdTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <QThread>
#include <QVariant>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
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

// ---- data -------------------------------------------------------------------

// The site double says the buyer is logged in; nothing else is asked of it.
void pointAtSite(const QString &dir, const QString &site)
{
    QDir::setCurrent(dir);
    Tessaly::InitConstants();
    IniFile ini(Tessaly::SettingFilePath());
    for (const char *key : {"LoginSecureUrl", "LoginPlainUrl", "PortalTopUrl", "ClosedUserUrl", "UserUrl",
                            "ItemUrl", "ApiUrl", "UpdateUrl"})
        ini.WriteString(QStringLiteral("Site"), QString::fromLatin1(key), site);
    ini.WriteString(QStringLiteral("Main"), QStringLiteral("LoginId"), QStringLiteral("heavy_buyer"));
}

// Opens the database of the data folder `dir` as the main connection.
bool openDatabaseIn(const QString &dir)
{
    QDir::setCurrent(dir);
    Tessaly::InitConstants();
    QString error;
    if (!Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    return true;
}

bool makeDataFolder(const QString &dir, int auctions, int messagesEach, const QString &site)
{
    if (!openDatabaseIn(dir))
        return false;
    sqlite3 *db = *static_cast<sqlite3 *const *>(Db::MainConnection().driver()->handle().constData());
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *bid = nullptr, *navi = nullptr, *seller = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO T_BidData(Aid,Title,DisplayId,Price,EndDataTime,Url,[Index],LoginId,TabId,"
                           "PaymentFlg,Remarks) VALUES(?,?,?,?,?,?,?,'heavy_buyer','0',?,?)", -1, &bid, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO T_Navi(Aid,WriteId,[Number],Subject,Message,WriteDate,RecFlg,NewFlg,"
                           "UnsealingFlg,FolderID,LoginId,DisplayId) VALUES(?,?,?,?,?,?,?,0,?,?,'heavy_buyer',?)",
                       -1, &navi, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO T_DisplayMaster(Id,Name) VALUES(?,?)", -1, &seller, nullptr);
    auto text = [](sqlite3_stmt *s, int i, const QByteArray &v) {
        sqlite3_bind_text(s, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    };
    const int sellers = std::max(1, auctions / 8);
    for (int k = 0; k < sellers; ++k) {
        text(seller, 1, QStringLiteral("seller_%1").arg(k).toUtf8());
        text(seller, 2, QStringLiteral("出品者 %1 様").arg(k).toUtf8());
        sqlite3_step(seller);
        sqlite3_reset(seller);
    }
    for (int k = 0; k < auctions; ++k) {
        const QByteArray aid = QStringLiteral("h%1").arg(10000000 + k).toUtf8();
        const QByteArray sellerId = QStringLiteral("seller_%1").arg(k % sellers).toUtf8();
        text(bid, 1, aid);
        text(bid, 2, QStringLiteral("ヴィンテージ 腕時計 自動巻き 動作品 No.%1").arg(k).toUtf8());
        text(bid, 3, sellerId);
        text(bid, 4, QByteArray::number(100 + (k * 37) % 50000));
        text(bid, 5, QStringLiteral("20%1年%2月%3日 21時05分").arg(20 + k % 7).arg(1 + k % 12, 2, 10, QLatin1Char('0'))
                         .arg(1 + k % 28, 2, 10, QLatin1Char('0')).toUtf8());
        text(bid, 6, "http://page.auctions.example/jp/auction/" + aid);
        sqlite3_bind_int(bid, 7, k + 1);
        text(bid, 8, k % 3 == 0 ? QByteArray("●") : QByteArray());
        text(bid, 9, k % 11 == 0 ? QStringLiteral("同梱希望").toUtf8() : QByteArray());
        sqlite3_step(bid);
        sqlite3_reset(bid);
        for (int m = 1; m <= messagesEach; ++m) {
            const bool received = m % 2 == 0;
            text(navi, 1, aid);
            text(navi, 2, received ? sellerId : QByteArray("heavy_buyer"));
            sqlite3_bind_int(navi, 3, m);
            text(navi, 4, QStringLiteral("お取引について").toUtf8());
            text(navi, 5, QStringLiteral("お世話になっております。発送いたしました。%1").arg(m).toUtf8());
            text(navi, 6, "2025/06/01 10:00");
            sqlite3_bind_int(navi, 7, received ? 1 : 0);
            sqlite3_bind_int(navi, 8, (k + m) % 5 != 0 ? 1 : 0);
            text(navi, 9, received ? "000" : "001");
            text(navi, 10, sellerId);
            sqlite3_step(navi);
            sqlite3_reset(navi);
        }
    }
    sqlite3_finalize(bid);
    sqlite3_finalize(navi);
    sqlite3_finalize(seller);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    Db::CloseMainDatabase();
    pointAtSite(dir, site);
    return true;
}

// The buyer as a registered (main) login whose start-up batch logs in and
// downloads at every start.
bool registerLogin(const QString &dir)
{
    if (!openDatabaseIn(dir))
        return false;
    LoginIdTable::Replace({{QStringLiteral("heavy_buyer"), true}});
    Db::CloseMainDatabase();
    IniFile ini(Tessaly::SettingFilePath());
    ini.WriteBool(QStringLiteral("Setting"), QStringLiteral("LoginRegistBidDownloadNow"), true);
    ini.WriteInteger(QStringLiteral("Setting"), QStringLiteral("LoginRegistBidDownloadNowLimit"), -1);
    return true;
}

// ---- measuring from outside ---------------------------------------------------

// The CPU time every thread of the process has used, in milliseconds, to the
// nanosecond (the scheduler's own account; the 10 ms ticks of /proc/<pid>/stat
// are too coarse to tell a window answering a ping from one still working).
double cpuMs(qint64 pid)
{
    QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    if (!tasks.exists())
        return -1;
    double total = 0;
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (f.open(QIODevice::ReadOnly))
            total += f.readAll().split(' ').value(0).toDouble() / 1e6;
    }
    return total;
}

double peakMemoryMb(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

class XWatcher
{
public:
    XWatcher() : m_dpy(XOpenDisplay(nullptr))
    {
        if (!m_dpy)
            return;
        m_root = DefaultRootWindow(m_dpy);
        // Qt answers a ping on the root window with the structure masks.
        XSelectInput(m_dpy, m_root, SubstructureNotifyMask | StructureNotifyMask);
        m_protocols = XInternAtom(m_dpy, "WM_PROTOCOLS", False);
        m_ping = XInternAtom(m_dpy, "_NET_WM_PING", False);
        XFlush(m_dpy);
    }
    ~XWatcher()
    {
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }
    bool ok() const { return m_dpy != nullptr; }

    // Runs one start: the program is started, watched until it has been
    // quiet for a while, and ended.
    Start measure(const QString &program, const QString &dir, const QString &title, bool freshProfile = false)
    {
        Start s;
        if (freshProfile)
            QDir(dir + QStringLiteral("/browser")).removeRecursively();
        QProcess p;
        p.setWorkingDirectory(dir);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A temporary folder of the run's own: a Tessaly the user (or a test)
        // has open would otherwise be asked to come forward instead.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), m_tmp.path());
        p.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        p.start(program, {});
        if (!p.waitForStarted(10000))
            return s;
        const qint64 pid = p.processId();
        Window window = 0;
        // Busy: more than 2 ms of CPU within the last 20 ms. Answering a ping
        // costs a fraction of that, so the pings do not keep the program busy.
        double lastBusyMs = 0;
        std::vector<std::pair<double, double>> history;   // (time, CPU ms)
        double pingSentAt = -1;
        long pingSerial = 0;
        QElapsedTimer quiet;
        quiet.start();
        while (clock.elapsed() < 60000) {
            while (XPending(m_dpy)) {
                XEvent e;
                XNextEvent(m_dpy, &e);
                if (e.type == MapNotify && !window && isTitled(e.xmap.window, title)) {
                    window = e.xmap.window;
                    s.mappedMs = clock.nsecsElapsed() / 1e6;
                } else if (e.type == ClientMessage && std::getenv("BENCH_DEBUG")) {
                    std::fprintf(stderr, "client message type %ld data %ld %ld serial %ld\n", long(e.xclient.message_type),
                                 e.xclient.data.l[0], e.xclient.data.l[1], pingSerial);
                }
                if (e.type == ClientMessage && e.xclient.message_type == m_protocols
                           && Atom(e.xclient.data.l[0]) == m_ping && e.xclient.data.l[1] == pingSerial
                           && pingSentAt >= 0) {
                    s.freezeMs = std::max(s.freezeMs, clock.nsecsElapsed() / 1e6 - pingSentAt);
                    pingSentAt = -1;
                }
            }
            const double now = clock.nsecsElapsed() / 1e6;
            if (window && pingSentAt < 0 && now - lastPing >= 50) {
                sendPing(window, ++pingSerial);
                pingSentAt = now;
                lastPing = now;
            } else if (pingSentAt >= 0) {
                s.freezeMs = std::max(s.freezeMs, now - pingSentAt);
            }
            const double used = cpuMs(pid);
            if (used < 0)
                break;
            history.emplace_back(now, used);
            while (history.size() > 1 && history.front().first < now - 20)
                history.erase(history.begin());
            if (used - history.front().second > 2.0) {
                lastBusyMs = now;
                quiet.restart();
            }
            if (window && quiet.elapsed() >= 700 && pingSentAt < 0)
                break;
            QThread::msleep(2);
        }
        s.filledMs = lastBusyMs;
        s.peakMb = peakMemoryMb(pid);
        if (std::getenv("BENCH_DEBUG"))
            std::fprintf(stderr, "%s in %s: filled %.0f mapped %.0f freeze %.0f\n", qPrintable(program),
                         qPrintable(dir), s.filledMs, s.mappedMs, s.freezeMs);
        ::kill(pid_t(pid), SIGTERM);
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished(2000);
        }
        lastPing = 0;
        return s;
    }

private:
    bool isTitled(Window w, const QString &title)
    {
        char *name = nullptr;
        XFetchName(m_dpy, w, &name);
        const bool same = name && QString::fromUtf8(name) == title;
        if (name)
            XFree(name);
        if (same)
            return true;
        // Qt names its top-level windows with the UTF-8 property as well.
        Atom utf8 = XInternAtom(m_dpy, "UTF8_STRING", False), type;
        Atom netName = XInternAtom(m_dpy, "_NET_WM_NAME", False);
        int format;
        unsigned long items, after;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(m_dpy, w, netName, 0, 256, False, utf8, &type, &format, &items, &after, &data) == Success
            && data) {
            const bool match = QString::fromUtf8(reinterpret_cast<char *>(data)) == title;
            XFree(data);
            return match;
        }
        return false;
    }
    void sendPing(Window w, long serial)
    {
        XEvent e = {};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = m_protocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(m_ping);
        e.xclient.data.l[1] = serial;
        e.xclient.data.l[2] = long(w);
        XSendEvent(m_dpy, w, False, NoEventMask, &e);
        XFlush(m_dpy);
    }

    ::Display *m_dpy;
    QTemporaryDir m_tmp;
    Window m_root = 0;
    Atom m_protocols = 0, m_ping = 0;
    double lastPing = 0;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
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
    XWatcher display;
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
    const bool login = app.arguments().contains(QStringLiteral("--login"));
    const QJsonObject fixture{{QStringLiteral("accounts"),
                               QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("heavy_buyer")},
                                                      {QStringLiteral("password"), QStringLiteral("pw-heavy")},
                                                      {QStringLiteral("won"), QJsonArray()}}}},
                              {QStringLiteral("session"), QStringLiteral("heavy_buyer")}};
    if (!site.start(fixture)) {
        std::fprintf(stderr, "%s\n", qPrintable(site.errorString()));
        return 1;
    }
    QTemporaryDir temporaryRoot;
    const int reuseAt = int(app.arguments().indexOf(QStringLiteral("--reuse")));
    const bool reuse = reuseAt > 0 && reuseAt + 1 < app.arguments().size();
    const QDir root(reuse ? app.arguments().at(reuseAt + 1) : temporaryRoot.path());
    if (app.arguments().contains(QStringLiteral("--keep")) || reuse) {
        temporaryRoot.setAutoRemove(false);
        std::printf("data folders kept under %s\n", qPrintable(root.path()));
    }
    for (Scenario &s : scenarios) {
        s.dir = root.filePath(QString::fromLatin1(s.name).replace(QLatin1Char(' '), QLatin1Char('_')));
        if (reuse && QFile::exists(s.dir + QStringLiteral("/Tessaly.db"))) {
            pointAtSite(s.dir, site.baseUrl());
            continue;
        }
        QDir().mkpath(s.dir);
        std::printf("generating %s ...\n", s.name);
        std::fflush(stdout);
        if (!makeDataFolder(s.dir, s.auctions, s.messagesEach, site.baseUrl()))
            return 1;
    }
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
        results["bare Qt window"].push_back(display.measure(bare, bareDir, QStringLiteral("Tessaly")));
        for (const Scenario &s : scenarios) {
            results[s.name].push_back(display.measure(program, s.dir, QStringLiteral("Tessaly"), login));
            if (!against.isEmpty())
                results[againstName(s)].push_back(display.measure(against, s.dir, QStringLiteral("Tessaly"), login));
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
    std::printf("\n%-40s %12s %12s %12s %12s %12s\n", "data", "filled ms", "mapped ms", "freeze ms", "max freeze",
                "peak MB");
    auto line = [&](const std::string &name) {
        const double filled = medianOf(name, &Start::filledMs);
        std::printf("%-40s %8.0f (%4.1fx) %9.0f %12.0f %12.0f %12.0f\n", name.c_str(), filled,
                    bareFilled > 0 ? filled / bareFilled : 0.0, medianOf(name, &Start::mappedMs),
                    medianOf(name, &Start::freezeMs), maxOf(name, &Start::freezeMs), medianOf(name, &Start::peakMb));
    };
    line("bare Qt window");
    for (const Scenario &s : scenarios) {
        line(s.name);
        if (!against.isEmpty())
            line(againstName(s));
    }
    std::printf("\ngoals: 20k filled <= 3x bare; 100k filled <= 1 s; no freeze > 100 ms; "
                "peak <= 400 MB at 100k and within 60 MB of bare before the first login\n");
    return 0;
}
