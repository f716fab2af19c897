// The backup of years of history against a plain copy of the same file, side
// by side in one run: the data folder of the start benchmark (100,000 won
// auctions with 1,000,000 navi messages; --small: 20,000 with 200,000) and,
// in interleaved rounds,
//   cp       - the program `cp` copying Tessaly.db to a new file,
//   closing  - what closing waits for: Backup::WriteWithin with the closing
//              deadline (the online backup inside one read transaction and
//              setting.ini, on a thread of its own), from the call until it
//              returns,
//   check    - what the next start does off the window's path with that
//              copy: Backup::SettlePending (synced, PRAGMA integrity_check and
//              the counts, the final name, the keep rule),
//   whole    - Backup::Take, both at once (今すぐバックアップ, on a worker).
// Prints the medians and the ratios to cp (the goal for closing: at most 2).
// With --cold the database's pages are dropped from the page cache before
// each cp and each copy, so both read it from the disk.
//   bench_backup [rounds] [--small] [--cold] [--keep] [--reuse <folder kept by --keep>]
#include "BenchTiming.h"
#include "BigDataFolder.h"
#include "core/Constants.h"
#include "storage/Backup.h"
#include "storage/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rounds = std::max(1, args.value(1).toInt() > 0 ? args.value(1).toInt() : 5);
    const bool small = args.contains(QStringLiteral("--small"));
    const bool cold = args.contains(QStringLiteral("--cold"));
    const int reuseAt = int(args.indexOf(QStringLiteral("--reuse")));

    QTemporaryDir temp;
    temp.setAutoRemove(!args.contains(QStringLiteral("--keep")));
    const QString dir = reuseAt > 0 ? args.value(reuseAt + 1) : temp.filePath(QStringLiteral("data"));
    if (reuseAt <= 0) {
        QDir().mkpath(dir);
        const int auctions = small ? 20000 : 100000;
        std::printf("generating %d auctions with %d messages ...\n", auctions, auctions * 10);
        std::fflush(stdout);
        if (!BigDataFolder::Fill(dir, auctions, 10))
            return 1;
        IniFile ini(QDir(dir).filePath(QStringLiteral("setting.ini")));
        ini.WriteString(QStringLiteral("Main"), QStringLiteral("LoginId"), QStringLiteral("heavy_buyer"));
        if (args.contains(QStringLiteral("--keep")))
            std::printf("data folder kept: %s\n", qPrintable(dir));
    }
    QDir::setCurrent(dir);
    Tessaly::InitConstants();
    const QString database = Tessaly::DatabaseFilePath();
    const qint64 bytes = QFileInfo(database).size();
    std::printf("Tessaly.db: %.1f MB%s\n", double(bytes) / (1 << 20), cold ? ", read from the disk (--cold)" : "");

    const QString scratch = temp.filePath(QStringLiteral("scratch"));
    // Each measured step starts without a backlog of unwritten pages from
    // the step before (which would slow whichever came next), and with
    // --cold without the database in the page cache.
    auto fresh = [&] {
        QDir(scratch).removeRecursively();
        QDir().mkpath(scratch);
        ::sync();
        if (cold) {
            const int fd = ::open(QFile::encodeName(database).constData(), O_RDONLY);
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    };
    Backup::TakeInput in;
    in.databasePath = database;
    in.settingsPath = Tessaly::SettingFilePath();
    in.kind = Backup::Kind::Manual;

    std::vector<qint64> cp, closing, check, whole;
    // One unmeasured round of each brings the file into the page cache alike.
    for (int r = -1; r < rounds; ++r) {
        fresh();
        const qint64 c = BenchTiming::timed([&] {
            QProcess::execute(QStringLiteral("cp"), {database, QDir(scratch).filePath(QStringLiteral("copy.db"))});
        });
        fresh();
        in.folder = QDir(scratch).filePath(QStringLiteral("backup"));
        Backup::TakeResult atClose;
        const qint64 w = BenchTiming::timed([&] { atClose = Backup::WriteWithin(in, Backup::CloseDeadlineMs(bytes)); });
        ::sync();
        QVector<Backup::TakeResult> settled;
        const qint64 k = BenchTiming::timed([&] { settled = Backup::SettlePending(in.folder, 10); });
        if (!atClose.ok || settled.size() != 1 || !settled.first().ok) {
            std::fprintf(stderr, "backup at close failed: %s\n",
                         qPrintable(atClose.ok ? settled.value(0).message : atClose.message));
            return 1;
        }
        fresh();
        Backup::TakeResult taken;
        const qint64 t = BenchTiming::timed([&] { taken = Backup::Take(in); });
        if (!taken.ok) {
            std::fprintf(stderr, "backup failed: %s\n", qPrintable(taken.message));
            return 1;
        }
        if (r < 0)
            continue;
        cp.push_back(c);
        closing.push_back(w);
        check.push_back(k);
        whole.push_back(t);
        std::printf("round %d: cp %.0f ms, closing waits %.0f ms, check at the next start %.0f ms, "
                    "whole backup %.0f ms (%lld deals, %lld messages)\n",
                    r + 1, c / 1e6, w / 1e6, k / 1e6, t / 1e6, static_cast<long long>(taken.copy.deals),
                    static_cast<long long>(taken.copy.messages));
        std::fflush(stdout);
    }
    fresh();
    const double mc = BenchTiming::median(cp) / 1e6;
    const double mw = BenchTiming::median(closing) / 1e6;
    const double mk = BenchTiming::median(check) / 1e6;
    const double mt = BenchTiming::median(whole) / 1e6;
    std::printf("\nmedian of %d rounds: cp %.0f ms; closing waits %.0f ms (%.2f x cp); "
                "check at the next start %.0f ms (%.2f x cp); whole backup %.0f ms (%.2f x cp)\n",
                rounds, mc, mw, mw / mc, mk, mk / mc, mt, mt / mc);
    std::printf("peak memory %s\n", qPrintable(BenchTiming::peakMemory()));
    return mw <= 2 * mc ? 0 : 3;
}
