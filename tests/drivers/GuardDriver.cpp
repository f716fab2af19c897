// tessaly-guarddriver NAME
// One start of the program as far as the single-instance guard: prints
// "READY", waits for a line on standard input (the moment to start), takes
// the guard named NAME and prints "RUNS" (this one runs) or "ENDS" (another
// runs). A running one keeps the guard, answering later starts, until its
// standard input closes.
#include "core/SingleInstance.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    std::printf("READY\n");
    std::fflush(stdout);
    char go;
    if (::read(0, &go, 1) != 1)
        return 2;
    SingleInstance guard(QString::fromLocal8Bit(argv[1]));
    const bool runs = guard.TryAcquire();
    std::printf(runs ? "RUNS\n" : "ENDS\n");
    std::fflush(stdout);
    if (!runs)
        return 1;
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (::read(0, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}
