// tessaly-sitedouble --port N --fixture file.json [--latency-ms N]
// Plays the auction site on 127.0.0.1 and prints "READY <port>" once it listens.
#include "AuctionSite.h"
#include "HttpServer.h"
#include "UpdateFolder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>

#include <unistd.h>

#include <cstdio>

// Runs the auction-site double: it reads the options, loads the JSON fixture into an AuctionSite,
// optionally lays the update switches over that fixture, and then serves every HTTP request
// through the site's handler. Bad input of any kind ends the program with code 2 before anything
// listens, and a failed listen ends it with code 1. Once it is listening, it announces the real
// port on standard output and runs the Qt event loop until it quits.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Plays the auction site from a JSON fixture."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: any free one)."),
                      QStringLiteral("port"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("fixture"), QStringLiteral("JSON fixture file."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("latency-ms"),
                      QStringLiteral("Delay of every answer in milliseconds (the fixture's \"latencyMs\" wins)."),
                      QStringLiteral("ms"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("update"),
                      QStringLiteral("Switches of the update folder, comma separated (newer, newerDatabase, "
                                     "withoutAsking, wrongChecksum, noChecksum, noAnswer, cutOff)."),
                      QStringLiteral("switches")});
    parser.addOption({QStringLiteral("exit-with-stdin"),
                      QStringLiteral("Quit when standard input closes (the starting process ended).")});
    parser.process(app);

    sitedouble::AuctionSite site;
    bool latencyOk = false;
    // The option defaults to "0", so leaving it out gives no delay, while text that is not a
    // number fails toInt.
    const int latency = parser.value(QStringLiteral("latency-ms")).toInt(&latencyOk);
    if (!latencyOk || latency < 0) {
        std::fprintf(stderr, "bad latency\n");
        return 2;
    }
    site.setLatency(latency);
    if (parser.isSet(QStringLiteral("fixture"))) {
        QFile file(parser.value(QStringLiteral("fixture")));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read fixture %s\n", qPrintable(file.fileName()));
            return 2;
        }
        QJsonParseError perr;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &perr);
        QString error;
        // A parse error gives a null document that fails this check, and well-formed JSON that is
        // not an object fails it too.
        if (!doc.isObject()) {
            std::fprintf(stderr, "fixture is not a JSON object: %s\n", qPrintable(perr.errorString()));
            return 2;
        }
        if (!site.setFixture(doc.object(), &error)) {
            std::fprintf(stderr, "fixture refused: %s\n", qPrintable(error));
            return 2;
        }
    }
    // This runs after the fixture is loaded, so switches given on the command line replace any
    // "update" object the fixture file had, and the result is checked again by setFixture.
    if (parser.isSet(QStringLiteral("update"))) {
        QJsonObject fixture = site.fixture();
        fixture.insert(QStringLiteral("update"), sitedouble::updateSwitches(parser.value(QStringLiteral("update"))));
        QString error;
        if (!site.setFixture(fixture, &error)) {
            std::fprintf(stderr, "fixture refused: %s\n", qPrintable(error));
            return 2;
        }
    }

    bool ok = false;
    const uint port = parser.value(QStringLiteral("port")).toUInt(&ok);
    // toUInt accepts values far above 65535, so the bound is checked before the quint16 cast,
    // which would otherwise turn 65536 into 0.
    if (!ok || port > 65535) {
        std::fprintf(stderr, "bad port\n");
        return 2;
    }
    // The lambda holds site by reference; site is declared first, so it outlives the server.
    sitedouble::HttpServer server([&site](const sitedouble::HttpRequest &req) { return site.handle(req); });
    if (!server.listen(quint16(port))) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    // A test program that dies without stopping the double closes our stdin;
    // do not outlive it.
    QSocketNotifier stdinWatch(0, QSocketNotifier::Read);
    // The notifier is always built but only fires when --exit-with-stdin is given.
    stdinWatch.setEnabled(parser.isSet(QStringLiteral("exit-with-stdin")));
    QObject::connect(&stdinWatch, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        // read returns 0 at end of file and -1 on error; other input is read and thrown away so
        // the notifier does not fire again for it.
        if (::read(0, buffer, sizeof buffer) <= 0)
            app.quit();
    });

    // With --port 0 this prints the port the system chose; the flush matters because the waiting
    // process reads this line through a pipe.
    std::printf("READY %u\n", unsigned(server.port()));
    std::fflush(stdout);
    return app.exec();
}
