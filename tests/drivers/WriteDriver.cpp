// tessaly-writedriver merge|navi|settings|settings-rows|ini-batch|backup|open FOLDER [--fsize-limit BYTES]
// Makes one write of WriteScenarios.h in the data folder FOLDER (which holds
// the state before it): prints "WRITING" just before the write starts and
// "RESULT ok" or "RESULT fail <message>" after it. With --fsize-limit no file
// may grow past BYTES while it writes (a full disk: writes fail instead of
// ending the process).
#include "WriteScenarios.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3 || !(WriteScenario::Names() + QStringList{QStringLiteral("settings-rows"), QStringLiteral("ini-batch"), QStringLiteral("backup")}).contains(args.at(1))) {
        std::fprintf(stderr, "usage: tessaly-writedriver merge|navi|settings|settings-rows|ini-batch|backup|open FOLDER [--fsize-limit BYTES]\n");
        return 2;
    }
    const QString scenario = args.at(1);
    if (!QDir::setCurrent(args.at(2))) {
        std::fprintf(stderr, "no folder %s\n", qPrintable(args.at(2)));
        return 2;
    }
    Tessaly::InitConstants();
    if (scenario != QLatin1String("open")) {
        QString error;
        if (!Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &error)) {
            std::fprintf(stderr, "%s\n", error.toUtf8().constData());
            return 1;
        }
    }
    const std::function<QString()> write = WriteScenario::Write(scenario);

    const int limitAt = int(args.indexOf(QStringLiteral("--fsize-limit")));
    if (limitAt > 0) {
        const rlim_t bytes = rlim_t(args.value(limitAt + 1).toLongLong());
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            std::perror("setrlimit");
            return 1;
        }
    }

    // Written in one call, so a preloaded shim (KillShim.cpp) sees it.
    const char writing[] = "WRITING\n";
    if (::write(1, writing, sizeof writing - 1) != ssize_t(sizeof writing - 1))
        return 1;
    const QString message = write();
    if (message.isEmpty())
        std::printf("RESULT ok\n");
    else
        std::printf("RESULT fail %s\n", message.toUtf8().constData());
    std::fflush(stdout);
    Db::CloseMainDatabase();
    return 0;
}
