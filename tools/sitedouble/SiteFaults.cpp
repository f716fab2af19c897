/*
 * Finds the fault the fixture assigns to a request and rewrites the normal response to carry it.
 * faultFor looks up the fixture's "faults" map by the full target, then by the path alone.
 * withFault either sets stall, cut, endless or drip fields on the response or replaces it
 * outright. A name it does not recognise returns the response unchanged.
 */
#include "SiteFaults.h"

#include <QRandomGenerator>

namespace sitedouble {

QStringList faultNames()
{
    return {QStringLiteral("hangAfterHeaders"), QStringLiteral("hangMidBody"),    QStringLiteral("resetMidBody"),
            QStringLiteral("randomBody"),       QStringLiteral("serverError"),    QStringLiteral("redirectLoop"),
            QStringLiteral("redirectOtherScheme"), QStringLiteral("endlessBody"), QStringLiteral("slowDrip")};
}

QString faultFor(const QJsonObject &fixture, const HttpRequest &req)
{
    const QJsonObject faults = fixture.value(QStringLiteral("faults")).toObject();
    if (faults.isEmpty())
        return QString();
    const QString path = QString::fromLatin1(req.path);
    // A "?" is added only when the request had a query, so "/a" and "/a?x" are distinct keys.
    const QString target = path + (req.hasQuery ? QStringLiteral("?") + QString::fromLatin1(req.query) : QString());
    for (const QString &key : {target, path}) {
        if (faults.contains(key))
            return faults.value(key).toString();
    }
    return QString();
}

HttpResponse withFault(const QString &fault, HttpResponse normal, const HttpRequest &req)
{
    HttpResponse res = std::move(normal);
    // Half the normal body, rounded down (11 bytes give 5). It is computed before any branch
    // replaces the body.
    const int half = int(res.body.size() / 2);
    if (fault == QLatin1String("hangAfterHeaders")) {
        res.stallAfter = 0;
    } else if (fault == QLatin1String("hangMidBody")) {
        res.stallAfter = half;
    } else if (fault == QLatin1String("resetMidBody")) {
        res.cutAfter = half;
        res.resetAtCut = true;
    } else if (fault == QLatin1String("randomBody")) {
        // No NUL among them, so the whole body reaches the page readers.
        QByteArray noise(64 * 1024, Qt::Uninitialized);
        for (char &c : noise)
            c = char(QRandomGenerator::global()->bounded(1, 256));
        res.status = 200;
        res.body = noise;
    } else if (fault == QLatin1String("serverError")) {
        res = HttpResponse::text(500, "<html><body><h1>500 Internal Server Error</h1></body></html>\n", "text/html");
    } else if (fault == QLatin1String("redirectLoop")) {
        // Redirecting to the request's own target makes each redirect that is followed arrive here
        // again.
        res = HttpResponse::redirect(req.target);
    } else if (fault == QLatin1String("redirectOtherScheme")) {
        QByteArray host = req.header("Host");
        if (host.isEmpty())
            host = "127.0.0.1";
        res = HttpResponse::redirect("ftp://" + host + req.target);
    } else if (fault == QLatin1String("endlessBody")) {
        res.endless = true;
    } else if (fault == QLatin1String("slowDrip")) {
        res.dripMs = 1000;
    }
    return res;
}

} // namespace sitedouble
