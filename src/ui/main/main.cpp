#include "core/Constants.h"
#include "core/EventWait.h"
#include "core/SingleInstance.h"
#include "storage/Backup.h"
#include "jobs/MdbImport.h"
#include "storage/BidListRead.h"
#include "ui/main/DemoMode.h"
#include "ui/main/FormNavi.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <exception>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// What escapes start-up or the message loop is shown once; the run then ends.
void ShowException(const QString &text)
{
    QMessageBox::critical(nullptr, QString::fromLatin1(Tessaly::ApplicationTitle), text);
}

// A termination request (the desktop session ends, `kill`) closes the window
// the ordinary way: its state is saved and running work is dropped.
int g_signalPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

void watchTermination(TFormNavi *window)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window, notifier] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &byte, 1);
        notifier->setEnabled(false);
        window->close();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    // Every path comes from the data folder, made the working directory here:
    // the working directory itself, or the desktop's place for a start from
    // the launcher.
    const QString dataFolderError = Tessaly::EnterDataFolder(argc, argv);
    // A copy the last run prepared to put back takes the data's place before
    // anything reads it (once this start is the only one).
    const bool restoring = dataFolderError.isEmpty() && Backup::RestorePending(Tessaly::AppDirectory());
    // The list the start will most likely show is read from here on, beside
    // everything else the start does. (The demonstration first writes its
    // data; the window reads after that.)
    if (dataFolderError.isEmpty() && !DemoMode::Active() && !restoring)
        BeginStartupListRead(Tessaly::DatabaseFilePath());

    QApplication app(argc, argv);
    app.setApplicationName(QString::fromLatin1(Tessaly::ApplicationTitle));
    app.setApplicationDisplayName(QString::fromLatin1(Tessaly::ApplicationTitle));
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/tessaly.png")));
    // Ties the windows to the desktop entry (its icon in docks and task bars).
    QGuiApplication::setDesktopFileName(QStringLiteral("jp.example.tessaly"));
    if (!dataFolderError.isEmpty()) {
        ShowException(dataFolderError);
        return 2;
    }

    // One instance per user: a later start asks the running one to come to the
    // front and ends without a window of its own.
    // `tessaly --import FILE.mdb [--without-passwords]`: an old database
    // taken over without a window, while no Tessaly runs.
    const QStringList args = app.arguments();
    const int importAt = int(args.indexOf(QStringLiteral("--import")));
    QTextStream out(stdout), err(stderr);
    SingleInstance guard;
    if (!guard.TryAcquire()) {
        EndStartupListRead();
        if (importAt > 0)
            err << QStringLiteral("Tessalyが起動しているため取り込めません。Tessalyを終了してから実行してください。") << Qt::endl;
        return 1;
    }
    if (restoring)
        Backup::CompleteRestore(Tessaly::AppDirectory());
    if (importAt > 0) {
        EndStartupListRead();
        if (importAt + 1 >= args.size()) {
            err << QStringLiteral("使い方: tessaly --import ファイル.mdb [--without-passwords]") << Qt::endl;
            return 2;
        }
        const int code = MdbImport::RunCommand(args.at(importAt + 1), !args.contains(QStringLiteral("--without-passwords")),
                                               out, err);
        guard.Release();
        return code;
    }

    if (DemoMode::Active())
        DemoMode::Prepare();

    // The window lives until the loop ends; hiding it in the tray is not an end.
    app.setQuitOnLastWindowClosed(false);
    // Once the program quits, every wait still running ends at once.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { EventWait::BeginQuit(); });
    try {
        TFormNavi navi;
        QObject::connect(&navi, &TFormNavi::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        QObject::connect(&guard, &SingleInstance::raiseRequested, &navi, &TFormNavi::BringToFront);
        watchTermination(&navi);
        navi.show();
        app.exec();
        EventWait::BeginQuit();
    } catch (const std::exception &e) {
        ShowException(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowException(QString());
    }
    EndStartupListRead();
    guard.Release();
    // A restore was prepared: the program starts again, and that start puts
    // the copy in place.
    if (Backup::RestartRequested())
        QProcess::startDetached(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    return 0;
}
