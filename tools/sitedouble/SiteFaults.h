#pragma once
// A broken or hostile site, switched on per address by the fixture's "faults":
//
//   "faults": { "/path?query": "hangAfterHeaders", "/path": "slowDrip", ... }
//
// (the exact target first, then the path alone, as for "pages"). The
// answer that would have gone out is spoilt this way:
//
//   "hangAfterHeaders"     status line and headers (the whole length announced), then silence
//   "hangMidBody"          half the body, then silence
//   "resetMidBody"         half the body, then the connection is reset
//   "randomBody"           64 KiB of random bytes (no NUL) instead of the page
//   "serverError"          status 500 with an error page
//   "redirectLoop"         302 back to the same address, for ever
//   "redirectOtherScheme"  302 to the same path over ftp://
//   "endlessBody"          no length, and the body never ends
//   "slowDrip"             the page at one byte a second
#include "HttpServer.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace sitedouble {

// The fault names above.
QStringList faultNames();

// The fault the fixture sets for this request; empty when none.
QString faultFor(const QJsonObject &fixture, const HttpRequest &req);

// `normal` spoilt by `fault`.
HttpResponse withFault(const QString &fault, HttpResponse normal, const HttpRequest &req);

} // namespace sitedouble
