#pragma once
// The real program watched from outside on an X display (run under
// xvfb-run): generated data folders, the program started in one, its window
// found by its title, keys sent to it, pings sent every 50 ms, its CPU time
// (all threads, and the GUI thread alone) and its memory read from /proc.
//
// A stretch of work ends when the process has been quiet (at most 2 ms of CPU
// in 20 ms) for a while: its last busy moment is when it painted last.
#include "BigDataFolder.h"
#include "SiteDouble.h"
#include "core/Constants.h"
#include "storage/Database.h"
#include "storage/IniFile.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QVariant>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace OutsideRun {

// ---- data -------------------------------------------------------------------

// The site double, saying that the buyer of the generated folders is logged
// in. False, with the reason on stderr, when it does not start.
inline bool startSite(SiteDouble &site)
{
    const QJsonObject fixture{{QStringLiteral("accounts"),
                               QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("heavy_buyer")},
                                                      {QStringLiteral("password"), QStringLiteral("pw-heavy")},
                                                      {QStringLiteral("won"), QJsonArray()}}}},
                              {QStringLiteral("session"), QStringLiteral("heavy_buyer")}};
    if (site.start(fixture))
        return true;
    std::fprintf(stderr, "%s\n", qPrintable(site.errorString()));
    return false;
}

// Where the data folders go: a temporary folder removed at the end, or the
// folder `--reuse <folder>` names (folders already there are taken again);
// with --keep or --reuse they stay.
class DataRoot
{
public:
    explicit DataRoot(const QStringList &arguments)
    {
        const int at = int(arguments.indexOf(QStringLiteral("--reuse")));
        m_reuse = at > 0 && at + 1 < arguments.size();
        m_root = QDir(m_reuse ? arguments.at(at + 1) : m_temporary.path());
        if (arguments.contains(QStringLiteral("--keep")) || m_reuse) {
            m_temporary.setAutoRemove(false);
            std::printf("data folders kept under %s\n", qPrintable(m_root.path()));
        }
    }
    const QDir &dir() const { return m_root; }
    // `folder` was made by an earlier run and is taken again.
    bool takenAgain(const QString &folder) const
    {
        return m_reuse && QFile::exists(folder + QStringLiteral("/Tessaly.db"));
    }

private:
    QTemporaryDir m_temporary;
    bool m_reuse = false;
    QDir m_root;
};

// The site double says the buyer is logged in; nothing else is asked of it.
inline void pointAtSite(const QString &dir, const QString &site)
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
inline bool openDatabaseIn(const QString &dir)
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

// `auctions` auctions of "heavy_buyer", each with `messagesEach` messages
// (every second one received, one in five of those unopened).
inline bool makeDataFolder(const QString &dir, int auctions, int messagesEach, const QString &site)
{
    if (!BigDataFolder::Fill(dir, auctions, messagesEach))
        return false;
    pointAtSite(dir, site);
    return true;
}

// ---- the process from /proc -------------------------------------------------

// The CPU time the process has used, in milliseconds, to the nanosecond (the
// scheduler's own account; the 10 ms ticks of /proc/<pid>/stat are too
// coarse to tell a window answering a ping from one still working). All its
// threads, or only its first (the GUI thread).
inline double cpuMs(qint64 pid, bool guiThreadOnly = false)
{
    if (guiThreadOnly) {
        QFile f(QStringLiteral("/proc/%1/task/%1/schedstat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        return f.readAll().split(' ').value(0).toDouble() / 1e6;
    }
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

// A line of /proc/<pid>/status in MB ("VmHWM", the peak; "VmRSS", now).
inline double memoryMb(qint64 pid, const char *field = "VmHWM")
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// ---- the window ---------------------------------------------------------------

// One stretch of work, from its start (the program's start, or a key).
struct Stretch
{
    double doneMs = 0;      // the GUI thread's last busy moment: the last paint
    double allDoneMs = 0;   // the last busy moment of any thread
    double freezeMs = 0;    // the longest wait for an answer to a ping
    double mappedMs = 0;    // the window appeared (a start only)
    bool quiet = false;     // it went quiet before the time limit
};

class Display
{
public:
    Display() : m_dpy(XOpenDisplay(nullptr))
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
    ~Display()
    {
        stop();
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }
    bool ok() const { return m_dpy != nullptr; }
    qint64 pid() const { return m_pid; }

    // Starts `program` in `dir` and watches it until it has been quiet for
    // `quietMs` after its window titled `title` appeared.
    Stretch start(const QString &program, const QString &dir, const QString &title, int quietMs = 700)
    {
        stop();
        m_title = title;
        m_window = 0;
        m_process = new QProcess;
        m_process->setWorkingDirectory(dir);
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A temporary folder of the run's own: a Tessaly the user (or a test)
        // has open would otherwise be asked to come forward instead.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), m_tmp.path());
        m_process->setProcessEnvironment(env);
        m_clock.start();
        m_lastPing = 0;
        m_pingSentAt = -1;
        m_process->start(program, {});
        if (!m_process->waitForStarted(10000))
            return {};
        m_pid = m_process->processId();
        return watch(0, quietMs, 60000);
    }

    // Sends one key press and release (with Control and Shift as asked) to
    // the window and watches the work it causes.
    Stretch key(KeySym sym, unsigned int modifiers = 0, int quietMs = 500)
    {
        if (!m_window)
            return {};
        XSetInputFocus(m_dpy, m_window, RevertToParent, CurrentTime);
        const double sentAt = m_clock.nsecsElapsed() / 1e6;
        for (int type : {KeyPress, KeyRelease}) {
            XEvent e = {};
            e.xkey.type = type;
            e.xkey.display = m_dpy;
            e.xkey.window = m_window;
            e.xkey.root = m_root;
            e.xkey.subwindow = None;
            e.xkey.time = CurrentTime;
            e.xkey.same_screen = True;
            e.xkey.state = modifiers;
            e.xkey.keycode = XKeysymToKeycode(m_dpy, sym);
            XSendEvent(m_dpy, m_window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
        }
        XFlush(m_dpy);
        Stretch s = watch(sentAt, quietMs, 30000);
        return s;
    }

    // A click of the left button at (x, y) of the window (0.5, 0.5 its middle).
    Stretch click(double x, double y, int quietMs = 500)
    {
        if (!m_window)
            return {};
        XWindowAttributes at;
        XGetWindowAttributes(m_dpy, m_window, &at);
        const int px = int(at.width * x), py = int(at.height * y);
        Window child = 0;
        int rx = 0, ry = 0;
        XTranslateCoordinates(m_dpy, m_window, m_root, px, py, &rx, &ry, &child);
        XSetInputFocus(m_dpy, m_window, RevertToParent, CurrentTime);
        const double sentAt = m_clock.nsecsElapsed() / 1e6;
        for (int type : {ButtonPress, ButtonRelease}) {
            XEvent e = {};
            e.xbutton.type = type;
            e.xbutton.display = m_dpy;
            e.xbutton.window = m_window;
            e.xbutton.root = m_root;
            e.xbutton.time = CurrentTime;
            e.xbutton.x = px;
            e.xbutton.y = py;
            e.xbutton.x_root = rx;
            e.xbutton.y_root = ry;
            e.xbutton.same_screen = True;
            e.xbutton.button = Button1;
            e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
            XSendEvent(m_dpy, m_window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
        }
        XFlush(m_dpy);
        return watch(sentAt, quietMs, 30000);
    }

    // The window as it shows now, as a binary PPM picture (to see where its
    // parts are when a step is added).
    bool shot(const QString &path)
    {
        if (!m_window)
            return false;
        XWindowAttributes at;
        XGetWindowAttributes(m_dpy, m_window, &at);
        XImage *image = XGetImage(m_dpy, m_window, 0, 0, unsigned(at.width), unsigned(at.height), AllPlanes, ZPixmap);
        if (!image)
            return false;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) {
            XDestroyImage(image);
            return false;
        }
        f.write(QStringLiteral("P6\n%1 %2\n255\n").arg(at.width).arg(at.height).toLatin1());
        QByteArray rgb;
        rgb.reserve(at.width * at.height * 3);
        for (int y = 0; y < at.height; ++y)
            for (int x = 0; x < at.width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                rgb.append(char((p >> 16) & 0xFF)).append(char((p >> 8) & 0xFF)).append(char(p & 0xFF));
            }
        f.write(rgb);
        XDestroyImage(image);
        return true;
    }

    // Lets the program settle (pings answered, nothing else asked).
    void settle(int quietMs = 300) { watch(m_clock.nsecsElapsed() / 1e6, quietMs, 30000); }

    double residentMb() const { return memoryMb(m_pid, "VmRSS"); }
    double peakMb() const { return memoryMb(m_pid, "VmHWM"); }

    void stop()
    {
        if (!m_process)
            return;
        if (m_pid > 0)
            ::kill(pid_t(m_pid), SIGTERM);
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(2000);
        }
        delete m_process;
        m_process = nullptr;
        m_pid = 0;
        m_window = 0;
        m_pingSentAt = -1;
    }

private:
    // From `fromMs` on: the GUI thread's last busy moment and the longest
    // unanswered ping until the whole process has been quiet for `quietMs`.
    Stretch watch(double fromMs, int quietMs, int limitMs)
    {
        Stretch s;
        std::vector<std::pair<double, double>> all, gui;   // (time, CPU ms)
        double lastBusy = fromMs, lastGuiBusy = fromMs;
        const double begin = m_clock.nsecsElapsed() / 1e6;
        while (m_clock.nsecsElapsed() / 1e6 - begin < limitMs) {
            while (XPending(m_dpy)) {
                XEvent e;
                XNextEvent(m_dpy, &e);
                if (e.type == MapNotify && !m_window && isTitled(e.xmap.window)) {
                    m_window = e.xmap.window;
                    s.mappedMs = m_clock.nsecsElapsed() / 1e6 - fromMs;
                }
                if (e.type == ClientMessage && e.xclient.message_type == m_protocols
                    && Atom(e.xclient.data.l[0]) == m_ping && e.xclient.data.l[1] == m_pingSerial && m_pingSentAt >= 0) {
                    s.freezeMs = std::max(s.freezeMs, m_clock.nsecsElapsed() / 1e6 - m_pingSentAt);
                    m_pingSentAt = -1;
                }
            }
            const double now = m_clock.nsecsElapsed() / 1e6;
            if (m_window && m_pingSentAt < 0 && now - m_lastPing >= 50) {
                sendPing(++m_pingSerial);
                m_pingSentAt = now;
                m_lastPing = now;
            } else if (m_pingSentAt >= 0) {
                s.freezeMs = std::max(s.freezeMs, now - m_pingSentAt);
            }
            const double used = cpuMs(m_pid), usedGui = cpuMs(m_pid, true);
            if (used < 0)
                break;
            auto busy = [now](std::vector<std::pair<double, double>> &history, double cpu) {
                history.emplace_back(now, cpu);
                while (history.size() > 1 && history.front().first < now - 20)
                    history.erase(history.begin());
                return cpu - history.front().second > 2.0;
            };
            if (busy(all, used))
                lastBusy = now;
            if (busy(gui, usedGui))
                lastGuiBusy = now;
            if (m_window && now - lastBusy >= quietMs && m_pingSentAt < 0) {
                s.quiet = true;
                break;
            }
            QThread::msleep(2);
        }
        s.doneMs = lastGuiBusy - fromMs;
        s.allDoneMs = lastBusy - fromMs;
        if (std::getenv("BENCH_DEBUG"))
            std::fprintf(stderr, "  stretch: done %.0f (all threads %.0f) freeze %.0f\n", s.doneMs, lastBusy - fromMs,
                         s.freezeMs);
        return s;
    }

    bool isTitled(Window w)
    {
        char *name = nullptr;
        XFetchName(m_dpy, w, &name);
        const bool same = name && QString::fromUtf8(name) == m_title;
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
            const bool match = QString::fromUtf8(reinterpret_cast<char *>(data)) == m_title;
            XFree(data);
            return match;
        }
        return false;
    }
    void sendPing(long serial)
    {
        XEvent e = {};
        e.xclient.type = ClientMessage;
        e.xclient.window = m_window;
        e.xclient.message_type = m_protocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(m_ping);
        e.xclient.data.l[1] = serial;
        e.xclient.data.l[2] = long(m_window);
        XSendEvent(m_dpy, m_window, False, NoEventMask, &e);
        XFlush(m_dpy);
    }

    ::Display *m_dpy;
    QTemporaryDir m_tmp;
    Window m_root = 0;
    Window m_window = 0;
    Atom m_protocols = 0, m_ping = 0;
    QString m_title;
    QProcess *m_process = nullptr;
    qint64 m_pid = 0;
    QElapsedTimer m_clock;
    double m_lastPing = 0;
    double m_pingSentAt = -1;
    long m_pingSerial = 0;
};

} // namespace OutsideRun
