/*
 * Serves an imitation auction site over HTTP whose pages, accounts, auctions and misbehaviour all
 * come from a JSON fixture that tests load through the /__double/ control endpoints. The
 * constructor fills an ordered route table, and handle() runs every request through the same
 * pipeline: record POST bodies, try fixture page and file overrides, then hang entries, then the
 * first matching route, then any configured fault, then the request log and the response delay.
 * Login sessions, the default session, recorded posts, the request log, per-account listing counts
 * and the navi and form helpers are state kept between requests. A test is expected to POST a
 * fixture first and can POST reset between cases to clear the recorded state and sessions. HTML
 * goes out in the fixture's encoding (EUC-JP, Shift_JIS or UTF-8), and form fields coming in are
 * decoded back with that same encoding.
 */
#include "AuctionSite.h"
#include "SiteFaults.h"
#include "UpdateFolder.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

#include <unicode/ucnv.h>

namespace sitedouble {

namespace {

// Rows on one won-list page; it also fixes the page count, so 120 won rows make 3 pages.
const int RowsPerPage = 50;

// Route predicate: true only when the query's select value is exactly "won".
bool isWonListQuery(const HttpRequest &req)
{
    return req.queryValue("select") == "won";
}

// Exact complement of isWonListQuery, so any request to the shared mystatus path satisfies exactly
// one of the two route predicates.
bool isPlainStatusQuery(const HttpRequest &req)
{
    return !isWonListQuery(req);
}

// Returns def when the key is missing or holds a non-string; a number stored under the key gives
// def, not its digits.
QString str(const QJsonObject &o, const char *key, const QString &def = QString())
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : def;
}

// Ampersands are replaced first so the entities added by the next two replacements are not escaped
// a second time; quotes are left as they are because the result is only used as element text.
QString xmlEscaped(QString s)
{
    s.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    s.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    s.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return s;
}

// "12月25日 23時59分" -> the API's form "12月 25日 23時 59分": month and
// minute without padding, day and hour padded with a blank to two places.
QString apiEndTimeFrom(const QString &listEndTime)
{
    // Whitespace is optional around every unit, so an end time already in the spaced API form
    // matches as well and is simply normalised again.
    static const QRegularExpression re(
        QStringLiteral("(\\d+)\\s*月\\s*(\\d+)\\s*日\\s*(\\d+)\\s*時\\s*(\\d+)\\s*分"));
    const QRegularExpressionMatch m = re.match(listEndTime);
    // An empty result tells apiAuctionItem to leave out the endtime element.
    if (!m.hasMatch())
        return QString();
    const int month = m.captured(1).toInt();
    const int day = m.captured(2).toInt();
    const int hour = m.captured(3).toInt();
    const int minute = m.captured(4).toInt();
    // Example: "3月5日 9時7分" captures 3, 5, 9, 7 and becomes "3月  5日  9時 7分", because day and hour
    // are padded to width two with a blank.
    return QStringLiteral("%1月 %2日 %3時 %4分")
        .arg(month)
        .arg(day, 2, 10, QLatin1Char(' '))
        .arg(hour, 2, 10, QLatin1Char(' '))
        .arg(minute);
}

} // namespace

// Converts through a named ICU converter in two passes: the first, with a null buffer, only
// measures the output, and the second writes into a buffer of exactly that size. If the converter
// cannot be opened the text goes out as UTF-8; if either pass fails the result is empty.
QByteArray encodeWith(const QString &text, const char *icuName)
{
    UErrorCode err = U_ZERO_ERROR;
    UConverter *cnv = ucnv_open(icuName, &err);
    if (U_FAILURE(err))
        return text.toUtf8();
    // Characters with two Unicode readings (the wave dash and the full-width
    // tilde, the minus signs) go out as the one code the encoding has.
    ucnv_setFallback(cnv, true);
    const auto *src = reinterpret_cast<const UChar *>(text.utf16());
    // For non-empty text the measuring pass reports U_BUFFER_OVERFLOW_ERROR, which is the expected
    // outcome; for empty text it succeeds with 0 and the result stays empty.
    const int32_t needed = ucnv_fromUChars(cnv, nullptr, 0, src, int32_t(text.size()), &err);
    QByteArray out;
    if (err == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(err)) {
        // ICU calls do nothing when handed an error code that already signals failure, so the
        // overflow code from the measuring pass must be cleared first.
        err = U_ZERO_ERROR;
        out.resize(needed);
        ucnv_fromUChars(cnv, out.data(), needed, src, int32_t(text.size()), &err);
        // The buffer has no room for a terminating NUL, so ICU reports
        // U_STRING_NOT_TERMINATED_WARNING; that warning still keeps the bytes.
        if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING)
            out.clear();
    }
    // Reached on every path after a successful open, including when the output was cleared.
    ucnv_close(cnv);
    return out;
}

// Converts in a single pass into a buffer of twice the byte count plus one UTF-16 units, then
// keeps only the units ICU reports as written. An unknown converter name or a failed conversion
// gives the bytes read as UTF-8 instead.
QString decodeWith(const QByteArray &bytes, const char *icuName)
{
    UErrorCode err = U_ZERO_ERROR;
    UConverter *cnv = ucnv_open(icuName, &err);
    if (U_FAILURE(err))
        return QString::fromUtf8(bytes);
    // Left uninitialised because the truncate below discards everything past what the converter
    // wrote.
    QString out(bytes.size() * 2 + 1, Qt::Uninitialized);
    const int32_t n = ucnv_toUChars(cnv, reinterpret_cast<UChar *>(out.data()),
                                    int32_t(out.size()), bytes.constData(),
                                    int32_t(bytes.size()), &err);
    ucnv_close(cnv);
    if (U_FAILURE(err))
        return QString::fromUtf8(bytes);
    out.truncate(n);
    return out;
}

// The appid apiAuctionItem accepts when the fixture has no string "appid" of its own.
QString AuctionSite::defaultAppId()
{
    return QStringLiteral("Zq8rTnLw2vBk5HfYc0pXm3sJd7GaQe4uNt6yWi9oRb1KlVh_SxMfCg2DzPj8nUe5Ay0-");
}

// handle() walks m_routes in registration order and uses the first entry whose path, method and
// predicate all fit, so the order of these calls is part of the behaviour.
AuctionSite::AuctionSite()
{
    // Control endpoints for the tests.
    addRoute("POST", "/__double/fixture", &AuctionSite::controlFixture);
    // GET and POST share one handler, which branches on the method: GET reads the fixture and POST
    // replaces it.
    addRoute("GET", "/__double/fixture", &AuctionSite::controlFixture);
    addRoute("GET", "/__double/posts", &AuctionSite::controlPosts);
    addRoute("GET", "/__double/log", &AuctionSite::controlLog);
    addRoute("POST", "/__double/reset", &AuctionSite::controlReset);
    addRoute("GET", "/__double/navi", &AuctionSite::controlNavi);
    addRoute("POST", "/__double/navi", &AuctionSite::controlNavi);
    addRoute("GET", "/__double/evaluations", &AuctionSite::controlEvaluations);

    // Portal and login server.
    addRoute("GET", "/", &AuctionSite::portalTop);
    addRoute("GET", "/config/login", &AuctionSite::loginPage);
    addRoute("POST", "/config/login", &AuctionSite::loginPost);
    addRoute("POST", "/config/login_verify2", &AuctionSite::loginVerify);

    // The user host's status page and the closed-user host's won list share
    // a path; the won list always asks for select=won.
    addRoute("GET", "/jp/show/mystatus", &AuctionSite::wonListPage, &isWonListQuery);
    // Same path as the route above; because the two predicates are complements, their relative
    // order does not change which handler runs.
    addRoute("GET", "/jp/show/mystatus", &AuctionSite::statusPage, &isPlainStatusQuery);

    // Prefix route: any path starting with "/jp/auction/" reaches itemPage, which takes the
    // auction id from the remainder. "/jp/auction" without the slash does not match.
    addRoute("GET", "/jp/auction/", &AuctionSite::itemPage, nullptr, true);
    addRoute("GET", "/jp/show/contact", &AuctionSite::contactPage);
    addRoute("GET", "/show/contact_detail", &AuctionSite::messagePage);
    // Prefix route as well; userPage uses only the last path segment.
    addRoute("GET", "/openuser/", &AuctionSite::userPage, nullptr, true);
    addRoute("POST", "/jp/config/contact_confirm", &AuctionSite::naviConfirm);
    addRoute("POST", "/jp/config/contact_submit", &AuctionSite::naviSubmit);
    addRoute("GET", "/jp/config/leavefeedback", &AuctionSite::feedbackPage);
    addRoute("POST", "/jp/config/leavefeedback_confirm", &AuctionSite::feedbackConfirm);
    addRoute("POST", "/jp/config/leavefeedback_submit", &AuctionSite::feedbackSubmit);
    // Answers XML in UTF-8 whatever encoding the fixture chooses for the HTML pages.
    addRoute("GET", "/AuctionWebService/V1/AuctionItem", &AuctionSite::apiAuctionItem);
    addRoute("GET", "/version.txt", &AuctionSite::versionFile);
    addRoute("GET", "/UpdateExe.exe", &AuctionSite::updateFileOf);
}

// Appends without checking for duplicates. A null when means the route has no predicate, and
// prefix false means the path must match exactly.
void AuctionSite::addRoute(const QByteArray &method, const QByteArray &path, Handler handler,
                           bool (*when)(const HttpRequest &), bool prefix)
{
    m_routes.append(Route{method, path, prefix, when, handler});
}

// Checks the whole fixture before touching any state, so a rejected fixture leaves the old
// fixture, default session and navi board in place. It checks that accounts is an array of objects
// with a string id, that each won entry is an array, that encoding is one of three names and that
// each fault value is a known name; other keys are taken as they are. error must point somewhere
// whenever validation can fail.
bool AuctionSite::setFixture(const QJsonObject &fixture, QString *error)
{
    const QJsonValue accounts = fixture.value(QStringLiteral("accounts"));
    if (!accounts.isUndefined() && !accounts.isArray()) {
        *error = QStringLiteral("\"accounts\" must be an array");
        return false;
    }
    // When "accounts" is absent, toArray() gives an empty array and the loop does nothing.
    for (const QJsonValue &a : accounts.toArray()) {
        if (!a.isObject() || !a.toObject().value(QStringLiteral("id")).isString()) {
            *error = QStringLiteral("every account needs a text \"id\"");
            return false;
        }
        const QJsonValue won = a.toObject().value(QStringLiteral("won"));
        if (!won.isUndefined() && !won.isArray()) {
            *error = QStringLiteral("\"won\" must be an array");
            return false;
        }
    }
    // A missing or non-string encoding counts as euc-jp, because toString(default) returns the
    // default for any non-string value.
    const QString enc = fixture.value(QStringLiteral("encoding")).toString(QStringLiteral("euc-jp"));
    if (enc != QLatin1String("euc-jp") && enc != QLatin1String("shift_jis")
        && enc != QLatin1String("utf-8")) {
        *error = QStringLiteral("\"encoding\" must be euc-jp, shift_jis or utf-8");
        return false;
    }
    // A non-object "faults" becomes an empty object and passes. Only the values are checked
    // against faultNames(); the keys are not.
    const QJsonObject faults = fixture.value(QStringLiteral("faults")).toObject();
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        if (!faultNames().contains(it.value().toString())) {
            *error = QStringLiteral("unknown fault \"%1\"").arg(it.value().toString());
            return false;
        }
    }
    // Sessions, recorded posts and the log are not touched here; only controlReset clears them.
    m_fixture = fixture;
    m_defaultSession = str(fixture, "session");
    m_navi.load(fixture);
    return true;
}

HttpResponse AuctionSite::handle(const HttpRequest &req)
{
    // Control requests skip POST recording, overrides, hangs, faults, the log and the added delay,
    // so test bookkeeping never shows up in what it inspects.
    const bool control = req.path.startsWith("/__double/");
    const QString who = control ? QString() : accountOf(req);
    // POSTs are recorded before routing, so one answered by an override, a hang or a 404 still
    // appears in /__double/posts. The account is resolved before the handler runs, so a login POST
    // is recorded under the account that was active before it.
    if (req.method == "POST" && !control) {
        QJsonObject headers;
        for (const auto &h : req.headers)
            headers.insert(QString::fromLatin1(h.first), QString::fromLatin1(h.second));
        QJsonObject entry;
        entry.insert(QStringLiteral("path"), QString::fromLatin1(req.path));
        entry.insert(QStringLiteral("target"), QString::fromLatin1(req.target));
        entry.insert(QStringLiteral("headers"), headers);
        // Latin-1 maps every raw byte to one character, so the undecoded body survives into the
        // JSON unchanged.
        entry.insert(QStringLiteral("body"), QString::fromLatin1(req.body));
        // The form fields decoded: percent escapes, then the page encoding.
        QJsonObject fields;
        for (const auto &f : formFields(req.body))
            fields.insert(f.first, f.second);
        entry.insert(QStringLiteral("fields"), fields);
        entry.insert(QStringLiteral("account"), who);
        m_posts.append(entry);
    }

    HttpResponse res;
    bool found = false;

    // Pages the fixture replaces: the exact target first, then the path.
    const QJsonObject pages = m_fixture.value(QStringLiteral("pages")).toObject();
    const QJsonObject files = m_fixture.value(QStringLiteral("files")).toObject();
    if (!control) {
        // The "?" is added whenever the request had a query, even an empty one. For
        // /jp/show/mystatus?select=won the keys tried are "/jp/show/mystatus?select=won" and then
        // "/jp/show/mystatus".
        const QString target = QString::fromLatin1(req.path)
            + (req.hasQuery ? QStringLiteral("?") + QString::fromLatin1(req.query) : QString());
        const QString path = QString::fromLatin1(req.path);
        for (const QString &key : {target, path}) {
            // For the same key a page beats a file. Override pages skip page(), so no meta charset
            // is added; only the header charset and the line-ending choice apply.
            if (pages.contains(key)) {
                QString text = pages.value(key).toString();
                if (m_fixture.value(QStringLiteral("lineEnd")).toString() == QLatin1String("crlf"))
                    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
                res.contentType = "text/html";
                if (m_fixture.value(QStringLiteral("charsetInHeader")).toBool(true))
                    res.contentType += "; charset=" + encodingLabel();
                res.body = encode(text);
                found = true;
                break;
            }
            if (files.contains(key)) {
                res.contentType = "application/octet-stream";
                // Files go out as the UTF-8 bytes of the fixture string, not in the page encoding.
                res.body = files.value(key).toString().toUtf8();
                found = true;
                break;
            }
        }
    }

    if (!control) {
        const QString target = QString::fromLatin1(req.path)
            + (req.hasQuery ? QStringLiteral("?") + QString::fromLatin1(req.query) : QString());
        // A listed target or bare path makes the server send no answer; this applies only when no
        // override matched, and the log records such requests with status 0.
        for (const QJsonValue &h : m_fixture.value(QStringLiteral("hang")).toArray()) {
            if (!found && (h.toString() == target || h.toString() == QString::fromLatin1(req.path))) {
                res.noAnswer = true;
                found = true;
            }
        }
    }

    bool pathKnown = false;
    // pathKnown records whether any route matched the path, so a known path requested with the
    // wrong method gets 405 instead of 404. GET routes also serve HEAD.
    for (const Route &r : std::as_const(m_routes)) {
        if (found)
            break;
        const bool pathMatches = r.prefix ? req.path.startsWith(r.path) : req.path == r.path;
        if (!pathMatches)
            continue;
        pathKnown = true;
        if (r.method != "*" && r.method != req.method
            && !(r.method == "GET" && req.method == "HEAD"))
            continue;
        if (r.when && !r.when(req))
            continue;
        // Handler is a pointer to a member function, so it is called on this object.
        res = (this->*r.handler)(req);
        found = true;
    }
    if (!found) {
        // The 404 page is built through page(), so it uses the fixture's encoding and charset
        // settings.
        res = pathKnown ? HttpResponse::text(405, "method not allowed\n")
                        : page(QStringLiteral("ページが見つかりません"),
                               QStringLiteral("<p>お探しのページは見つかりませんでした。</p>\n"), 404);
    }

    if (!control) {
        // Faults are applied after routing, so they can alter override pages and hang responses as
        // well as handler output; an empty name means no fault for this request.
        if (const QString fault = faultFor(m_fixture, req); !fault.isEmpty())
            res = withFault(fault, res, req);
        QJsonObject entry;
        entry.insert(QStringLiteral("method"), QString::fromLatin1(req.method));
        entry.insert(QStringLiteral("target"), QString::fromLatin1(req.target));
        // 0 marks a request that got no answer.
        entry.insert(QStringLiteral("status"), res.noAnswer ? 0 : res.status);
        entry.insert(QStringLiteral("account"), who);
        m_log.append(entry);
        // The fixture's latencyMs wins; without it the member default m_latencyMs is used.
        res.delayMs = m_fixture.value(QStringLiteral("latencyMs")).toInt(m_latencyMs);
        // The plain status page waits for the larger of the two delays: latency 100 and
        // statusPageDelayMs 2000 give 2000 ms.
        if (req.path == "/jp/show/mystatus" && isPlainStatusQuery(req))
            res.delayMs = qMax(res.delayMs, m_fixture.value(QStringLiteral("statusPageDelayMs")).toInt(0));
    }
    return res;
}

// ---- control endpoints ---------------------------------------------------

HttpResponse AuctionSite::controlFixture(const HttpRequest &req)
{
    // Returns the stored fixture, which is the last one that passed setFixture.
    if (req.method == "GET")
        return HttpResponse::text(200, QJsonDocument(m_fixture).toJson(), "application/json");
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(req.body, &perr);
    // A parse error or a valid non-object such as an array both give 400, and the fixture stays
    // unchanged.
    if (!doc.isObject())
        return HttpResponse::text(400, "fixture is not a JSON object: " + perr.errorString().toUtf8() + "\n");
    QString error;
    // Validation errors come back as the body of a 400, with the old fixture still in use.
    if (!setFixture(doc.object(), &error))
        return HttpResponse::text(400, error.toUtf8() + "\n");
    return HttpResponse::text(200, "ok\n");
}

HttpResponse AuctionSite::controlPosts(const HttpRequest &)
{
    return HttpResponse::text(200, QJsonDocument(m_posts).toJson(), "application/json");
}

HttpResponse AuctionSite::controlLog(const HttpRequest &)
{
    return HttpResponse::text(200, QJsonDocument(m_log).toJson(), "application/json");
}

HttpResponse AuctionSite::controlReset(const HttpRequest &)
{
    // Clears recorded posts, the log, login sessions, form state and the stored-post count, and
    // restores the default session from the fixture's "session"; the fixture itself and the navi
    // board stay as they are.
    m_posts = QJsonArray();
    m_log = QJsonArray();
    m_sessions.clear();
    m_defaultSession = str(m_fixture, "session");
    m_forms.clear();
    m_storedPosts = 0;
    return HttpResponse::text(200, "ok\n");
}

HttpResponse AuctionSite::controlEvaluations(const HttpRequest &)
{
    return HttpResponse::text(200, QJsonDocument(m_forms.evaluations()).toJson(), "application/json");
}

HttpResponse AuctionSite::controlNavi(const HttpRequest &req)
{
    if (req.method == "GET") {
        // The aID query is read as UTF-8 here, not in the page encoding.
        const QString aid = QString::fromUtf8(req.queryValue("aID"));
        return HttpResponse::text(200, QJsonDocument(m_navi.toJson(aid)).toJson(), "application/json");
    }
    // Invalid JSON gives an empty object, so aid ends up empty and the request gets 404.
    const QJsonObject o = QJsonDocument::fromJson(req.body).object();
    const QString aid = str(o, "aid");
    if (aid.isEmpty() || auction(aid).isEmpty())
        return HttpResponse::text(404, "no such auction\n");
    // Without a "writer" the message is credited to buyerOf(aid); the number append returns is
    // sent back as text.
    const int number = m_navi.append(aid, str(o, "writer", buyerOf(aid, req)), str(o, "subject"), str(o, "text"),
                                     str(o, "date"));
    return HttpResponse::text(200, QByteArray::number(number) + "\n");
}

// ---- helpers ---------------------------------------------------------------

QString AuctionSite::greeting(const QString &who)
{
    return QStringLiteral("<p>こんにちは、") + who + QStringLiteral(" さん</p>\n");
}

QString AuctionSite::accountOf(const HttpRequest &req) const
{
    // Session lookup: a known Y token gives its account, but only while that account still exists
    // in the fixture. A known token whose account is gone gives nobody and does not fall back. An
    // unknown or missing token falls back to the fixture's default session, if that names an
    // existing account.
    const QByteArray token = req.cookie("Y");
    if (!token.isEmpty()) {
        const auto it = m_sessions.constFind(token);
        if (it != m_sessions.constEnd())
            return account(it.value()).isEmpty() ? QString() : it.value();
    }
    if (!m_defaultSession.isEmpty() && !account(m_defaultSession).isEmpty())
        return m_defaultSession;
    return QString();
}

QJsonObject AuctionSite::account(const QString &id) const
{
    // An empty id never matches, even against an account entry whose "id" string is empty.
    if (id.isEmpty())
        return QJsonObject();
    // Linear search; with duplicate ids the first entry wins.
    for (const QJsonValue &a : m_fixture.value(QStringLiteral("accounts")).toArray()) {
        if (a.toObject().value(QStringLiteral("id")).toString() == id)
            return a.toObject();
    }
    return QJsonObject();
}

// Looks through the top-level "auctions" first, then each account's "won" list, and the first
// match wins. inWonList is set only for a won-list hit. An entry without a string "aid" matches an
// empty aid, which is why callers test for an empty id themselves.
QJsonObject AuctionSite::auction(const QString &aid, bool *inWonList) const
{
    if (inWonList)
        *inWonList = false;
    for (const QJsonValue &a : m_fixture.value(QStringLiteral("auctions")).toArray()) {
        if (a.toObject().value(QStringLiteral("aid")).toString() == aid)
            return a.toObject();
    }
    for (const QJsonValue &acc : m_fixture.value(QStringLiteral("accounts")).toArray()) {
        for (const QJsonValue &a : acc.toObject().value(QStringLiteral("won")).toArray()) {
            if (a.toObject().value(QStringLiteral("aid")).toString() == aid) {
                if (inWonList)
                    *inWonList = true;
                return a.toObject();
            }
        }
    }
    return QJsonObject();
}

QJsonArray AuctionSite::winnersOf(const QJsonObject &auction, bool inWonList) const
{
    // An explicit "winners" array is used as is, even when empty.
    const QJsonValue w = auction.value(QStringLiteral("winners"));
    if (w.isArray())
        return w.toArray();
    if (!inWonList)
        return QJsonArray();
    // A won-list auction without "winners" gets one row built from its "seller" and "price", with
    // quantity "1".
    QJsonObject row;
    row.insert(QStringLiteral("id"), str(auction, "seller"));
    row.insert(QStringLiteral("quantity"), QStringLiteral("1"));
    row.insert(QStringLiteral("price"), str(auction, "price"));
    return QJsonArray{row};
}

QString AuctionSite::baseUrl(const HttpRequest &req) const
{
    QByteArray host = req.header("Host");
    if (host.isEmpty())
        host = "127.0.0.1";
    return QStringLiteral("http://") + QString::fromLatin1(host);
}

QString AuctionSite::userBaseUrl(const HttpRequest &req) const
{
    const QByteArray host = req.header("Host");
    const int colon = host.lastIndexOf(':');
    return QStringLiteral("http://openuser.localhost") + (colon < 0 ? QString() : QString::fromLatin1(host.mid(colon)));
}

// The buyer is the account whose won list holds the auction; otherwise the auction's "buyer";
// otherwise the account making the request.
QString AuctionSite::buyerOf(const QString &aid, const HttpRequest &req) const
{
    for (const QJsonValue &acc : m_fixture.value(QStringLiteral("accounts")).toArray()) {
        for (const QJsonValue &a : acc.toObject().value(QStringLiteral("won")).toArray()) {
            if (a.toObject().value(QStringLiteral("aid")).toString() == aid)
                return acc.toObject().value(QStringLiteral("id")).toString();
        }
    }
    const QJsonObject a = auction(aid);
    return str(a, "buyer", accountOf(req));
}

QString AuctionSite::itemUrlOf(const QJsonObject &auction, const HttpRequest &req) const
{
    // A fixture "url" overrides the local item page link.
    const QString url = str(auction, "url");
    if (!url.isEmpty())
        return url;
    return baseUrl(req) + QStringLiteral("/jp/auction/") + str(auction, "aid");
}

// Turns the fixture encoding into the charset label used in headers and meta tags. Any other
// value, which setFixture rejects, falls back to EUC-JP.
QByteArray AuctionSite::encodingLabel() const
{
    const QString enc = m_fixture.value(QStringLiteral("encoding")).toString(QStringLiteral("euc-jp"));
    if (enc == QLatin1String("shift_jis"))
        return "Shift_JIS";
    if (enc == QLatin1String("utf-8"))
        return "UTF-8";
    return "EUC-JP";
}

QByteArray AuctionSite::encode(const QString &text) const
{
    const QByteArray label = encodingLabel();
    if (label == "UTF-8")
        return text.toUtf8();
    // Shift_JIS pages are converted with ICU's windows-31j converter even though the label sent is
    // Shift_JIS.
    return encodeWith(text, label == "Shift_JIS" ? "windows-31j" : "EUC-JP");
}

QString AuctionSite::decode(const QByteArray &bytes) const
{
    const QByteArray label = encodingLabel();
    if (label == "UTF-8")
        return QString::fromUtf8(bytes);
    // Uses the same converter choice as encode, so fields posted from a page read back as the text
    // that page sent.
    return decodeWith(bytes, label == "Shift_JIS" ? "windows-31j" : "EUC-JP");
}

// Each name and value from parseFormFields is decoded from the page encoding.
QList<QPair<QString, QString>> AuctionSite::formFields(const QByteArray &data) const
{
    QList<QPair<QString, QString>> out;
    for (const auto &f : parseFormFields(data))
        out.append({decode(f.first), decode(f.second)});
    return out;
}

// Wraps title and body in a full HTML page. charsetInMeta and charsetInHeader both default to true
// when absent. CRLF conversion happens before encoding, so it covers the whole page.
HttpResponse AuctionSite::page(const QString &title, const QString &body, int status) const
{
    const QByteArray label = encodingLabel();
    QString text = QStringLiteral("<html>\n<head>\n");
    if (m_fixture.value(QStringLiteral("charsetInMeta")).toBool(true)) {
        text += QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=")
            + QString::fromLatin1(label) + QStringLiteral("\">\n");
    }
    text += QStringLiteral("<title>") + title + QStringLiteral("</title>\n</head>\n<body>\n") + body
        + QStringLiteral("</body>\n</html>\n");
    if (m_fixture.value(QStringLiteral("lineEnd")).toString() == QLatin1String("crlf"))
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));

    HttpResponse res;
    res.status = status;
    res.contentType = "text/html";
    if (m_fixture.value(QStringLiteral("charsetInHeader")).toBool(true))
        res.contentType += "; charset=" + label;
    res.body = encode(text);
    return res;
}

// ---- portal and login server -----------------------------------------------

HttpResponse AuctionSite::portalTop(const HttpRequest &req)
{
    const QString who = accountOf(req);
    // Only logged-in visitors get the welcome line.
    QString body = QStringLiteral("<p>Yahoo! JAPAN</p>\n");
    if (!who.isEmpty())
        body += QStringLiteral("<p>ようこそ、") + who + QStringLiteral(" さん</p>\n");
    return page(QStringLiteral("Yahoo! JAPAN"), body);
}

HttpResponse AuctionSite::loginPage(const HttpRequest &req)
{
    // A GET with logout=1 logs out just like the POST form.
    if (req.queryValue("logout") == "1")
        return logout(req);

    const QString who = accountOf(req);
    if (!who.isEmpty()) {
        const QString body = QStringLiteral("<p>") + who
            + QStringLiteral(" でログイン中です。</p>\n<p><a href=\"/config/login?logout=1\">ログアウト</a></p>\n");
        return page(QStringLiteral("Yahoo! JAPAN - ログイン"), body);
    }
    // The ".done" query value becomes the hidden return target of the form.
    return loginForm(req, decode(req.queryValue(".done")), false);
}

HttpResponse AuctionSite::loginForm(const HttpRequest &req, QString done, bool failed) const
{
    // With no return target the form sends the user back to the site root.
    if (done.isEmpty())
        done = baseUrl(req) + QStringLiteral("/");
    QString body;
    if (failed)
        body += QStringLiteral("<p class=\"error\">IDまたはパスワードが正しくありません。</p>\n");
    body += QStringLiteral("<p>ログインしてください</p>\n");
    // The form posts to login_verify2 and carries .done in a hidden field, so loginVerify can
    // redirect back after success.
    body += QStringLiteral("<form method=\"post\" action=\"/config/login_verify2?.src=www\" name=\"login_form\">\n");
    body += QStringLiteral("<input type=\"hidden\" name=\".src\" value=\"www\">\n");
    body += QStringLiteral("<input type=\"hidden\" name=\".done\" value=\"") + done.toHtmlEscaped()
        + QStringLiteral("\">\n");
    body += QStringLiteral("<p>Yahoo! JAPAN ID：<input type=\"text\" name=\"login\" value=\"\"></p>\n");
    body += QStringLiteral("<p>パスワード：<input type=\"password\" name=\"passwd\" value=\"\"></p>\n");
    body += QStringLiteral("<p><input type=\"submit\" value=\"ログイン\"></p>\n");
    body += QStringLiteral("</form>\n");
    return page(QStringLiteral("Yahoo! JAPAN - ログイン"), body);
}

HttpResponse AuctionSite::logout(const HttpRequest &req)
{
    // Removes only the session named by the cookie, and also clears the default session so the
    // visitor is logged out even without a cookie.
    const QByteArray token = req.cookie("Y");
    if (!token.isEmpty())
        m_sessions.remove(token);
    m_defaultSession.clear();
    HttpResponse res = page(QStringLiteral("Yahoo! JAPAN - ログアウト"),
                            QStringLiteral("<p>ログアウトしました。</p>\n"));
    // An empty value with a past expiry tells the browser to drop the Y cookie.
    res.headers.append({QByteArray("Set-Cookie"), QByteArray("Y=; expires=Thu, 01 Jan 1970 00:00:00 GMT; path=/")});
    return res;
}

HttpResponse AuctionSite::loginPost(const HttpRequest &req)
{
    // A logout=1 field turns the POST into a logout; anything else is handled as a login attempt.
    for (const auto &f : formFields(req.body)) {
        if (f.first == QLatin1String("logout") && f.second == QLatin1String("1"))
            return logout(req);
    }
    return loginVerify(req);
}

HttpResponse AuctionSite::loginVerify(const HttpRequest &req)
{
    QString id, password, done;
    // For a repeated field the last occurrence wins.
    for (const auto &f : formFields(req.body)) {
        if (f.first == QLatin1String("login"))
            id = f.second;
        else if (f.first == QLatin1String("passwd"))
            password = f.second;
        else if (f.first == QLatin1String(".done"))
            done = f.second;
    }
    const QJsonObject acc = account(id);
    // An account without a string "password" compares as empty, so it accepts an empty passwd
    // field.
    if (id.isEmpty() || acc.isEmpty() || str(acc, "password") != password) {
        // The form again, still asking to log in, with the reason above it.
        return loginForm(req, done, true);
    }

    // The counter keeps tokens unique even if two random values repeat; the token looks like
    // "<counter>.<random hex>".
    const QByteArray token = QByteArray::number(m_nextToken++) + '.'
        + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    m_sessions.insert(token, id);
    HttpResponse res = HttpResponse::redirect(
        done.isEmpty() ? QByteArray("/") : QUrl(done).toEncoded());
    res.headers.append({"Set-Cookie", "Y=" + token + "; path=/"});
    return res;
}

// ---- auction site ----------------------------------------------------------

HttpResponse AuctionSite::statusPage(const HttpRequest &req)
{
    const QString who = accountOf(req);
    const QString title = QStringLiteral("マイ・オークション - Yahoo!オークション");
    // Logged-out visitors get a login link instead of the menu, still with the normal page status.
    if (who.isEmpty()) {
        return page(title,
                    QStringLiteral("<p>マイ・オークションを利用するにはログインが必要です。</p>\n"
                                   "<p><a href=\"/config/login?\">ログイン</a></p>\n"));
    }
    const QJsonObject acc = account(who);
    QString body;
    body += QStringLiteral("<div class=\"header\">\n<b>Yahoo!オークション</b> マイ・オークション\n</div>\n");
    body += greeting(who);
    // A "reconfirm" account sees a password re-entry form instead of the won-list link. The form
    // posts its login without .done, so success redirects to "/".
    if (acc.value(QStringLiteral("reconfirm")).toBool()) {
        const QString name = str(acc, "displayName", who);
        body += QStringLiteral("<h2>パスワードの再確認</h2>\n");
        body += QStringLiteral("<p>複数の方で共用しているパソコンでは、ほかの方に使われないよう、パスワードをもう一度入力してください。</p>\n");
        body += QStringLiteral("<p>ログイン中のID：<strong>") + name + QStringLiteral("</strong></p>\n");
        body += QStringLiteral("<form method=\"post\" action=\"/config/login_verify2?.src=auc\">\n"
                               "<input type=\"hidden\" name=\"login\" value=\"") + who
            + QStringLiteral("\">\n<input type=\"password\" name=\"passwd\" value=\"\">\n"
                             "<input type=\"submit\" value=\"ログイン\">\n</form>\n");
        body += QStringLiteral("<p><a href=\"/config/login?\">") + name
            + QStringLiteral("さんではない場合はこちら</a></p>\n");
    } else {
        body += QStringLiteral("<ul>\n<li><a href=\"/jp/show/mystatus?alocale=0jp&amp;select=won&amp;apg=1\">落札分</a></li>\n</ul>\n");
    }
    return page(title, body);
}

HttpResponse AuctionSite::wonListPage(const HttpRequest &req)
{
    const QString who = accountOf(req);
    const QString title = QStringLiteral("落札分 - マイ・オークション - Yahoo!オークション");
    if (who.isEmpty()) {
        return page(title, QStringLiteral("<p>ログインしてください</p>\n"
                                          "<p><a href=\"/config/login?\">ログイン</a></p>\n"));
    }
    bool ok = false;
    // A missing, non-numeric or below-one apg means page 1.
    int pageNo = req.queryValue("apg").toInt(&ok);
    if (!ok || pageNo < 1)
        pageNo = 1;
    // Each first page starts a new listing; an auction with "listedTimes" n
    // is gone from the list after its first n listings.
    if (pageNo == 1)
        ++m_listings[who];
    QJsonArray won;
    for (const QJsonValue &v : account(who).value(QStringLiteral("won")).toArray()) {
        const QJsonValue times = v.toObject().value(QStringLiteral("listedTimes"));
        if (times.isUndefined() || m_listings.value(who) <= times.toInt())
            won.append(v);
    }
    QString body;
    body += QStringLiteral("<div class=\"header\">\n<b>Yahoo!オークション</b> マイ・オークション\n</div>\n");
    body += greeting(who);
    if (won.isEmpty()) {
        body += QStringLiteral("<p>落札したオークションはありません。</p>\n");
        return page(title, body);
    }

    const int total = int(won.size());
    // Example with 120 rows on page 3: first 100 and last 120 give "120件中 101 - 120件を表示". A page
    // past the end shows no rows and a summary of "120 - 120".
    const int first = (pageNo - 1) * RowsPerPage;
    const int last = qMin(total, first + RowsPerPage);  // exclusive
    const QString base = baseUrl(req);

    // Marker comments bracket the summary and the rows of the list.
    body += QStringLiteral("<!-- DELIMITER START -->\n");
    body += QStringLiteral("<table class=\"summary\">\n<tr><td class=\"count\">")
        + QString::number(total) + QStringLiteral("件中 ")
        + QString::number(qMin(first + 1, total)) + QStringLiteral(" - ") + QString::number(qMax(last, 0))
        + QStringLiteral("件を表示</td></tr>\n</table>\n");
    body += QStringLiteral("<!-- LISTING START -->\n");
    body += QStringLiteral("<table class=\"list\">\n");
    body += QStringLiteral("<tr><th>選択</th><th>商品名</th><th>落札価格</th><th>終了日時</th><th>出品者</th></tr>\n");
    for (int i = first; i < last; ++i) {
        const QJsonObject a = won.at(i).toObject();
        const QString seller = str(a, "seller");
        body += QStringLiteral("<tr>\n");
        body += QStringLiteral("<td><input type=\"checkbox\" name=\"aID\" value=\"") + str(a, "aid")
            + QStringLiteral("\"></td>\n");
        body += QStringLiteral("<td align=\"left\"><a href=\"") + itemUrlOf(a, req)
            + QStringLiteral("\">") + str(a, "title") + QStringLiteral("</a></td>\n");
        body += QStringLiteral("<td><b>") + str(a, "price") + QStringLiteral(" 円</b></td>\n");
        body += QStringLiteral("<td align=\"right\">") + str(a, "endTime") + QStringLiteral("</td>\n");
        body += QStringLiteral("<td><a href=\"") + base + QStringLiteral("/openuser/jp/user/") + seller
            + QStringLiteral("\">") + seller + QStringLiteral("</a></td>\n");
        body += QStringLiteral("</tr>\n");
    }
    body += QStringLiteral("</table>\n");
    body += QStringLiteral("<!-- LISTING END -->\n");
    // Ceiling division: 120 rows give (120 + 49) / 50 = 3 pages, and a "next" link appears only
    // before the last page.
    const int pages = (total + RowsPerPage - 1) / RowsPerPage;
    if (pageNo < pages) {
        body += QStringLiteral("<p><a href=\"/jp/show/mystatus?alocale=0jp&amp;select=won&amp;apg=")
            + QString::number(pageNo + 1) + QStringLiteral("\">次の50件</a></p>\n");
    }
    return page(title, body);
}

HttpResponse AuctionSite::itemPage(const HttpRequest &req)
{
    // The id is the rest of the path, percent-decoded and then decoded from the page encoding;
    // "/jp/auction/" with nothing after it gives an empty id and the 404 below.
    const QString aid = decode(QByteArray::fromPercentEncoding(req.path.mid(int(qstrlen("/jp/auction/")))));
    bool inWonList = false;
    const QJsonObject a = auction(aid, &inWonList);
    if (a.isEmpty() || aid.isEmpty()) {
        return page(QStringLiteral("Yahoo!オークション"),
                    QStringLiteral("<p>指定されたオークションは存在しません。</p>\n"), 404);
    }
    const QString base = baseUrl(req);
    const QString seller = str(a, "seller");
    const QString title = str(a, "title");
    const QJsonArray winners = winnersOf(a, inWonList);
    int quantity = 0;
    // Each winner's quantity string adds to the total, with a missing one counting as 1 and a
    // non-number as 0; the page shows at least 1.
    for (const QJsonValue &w : winners)
        quantity += str(w.toObject(), "quantity", QStringLiteral("1")).toInt();

    QString body;
    body += QStringLiteral("<div id=\"yjMasthead\">\n<a href=\"/\"><img src=\"/img/logo.gif\" alt=\"Yahoo!オークション\" width=\"197\" height=\"30\"></a>\n</div>\n");
    body += QStringLiteral("<div id=\"crumbs\"><a href=\"/\">オークション</a> &gt; 終了したオークション</div>\n");
    body += QStringLiteral("<!-- TITLEBAR -->\n<div class=\"titlebar\">\n");
    body += QStringLiteral("<h1 property=\"auction:Title\">") + title + QStringLiteral("</h1>\n");
    body += QStringLiteral("<p class=\"closed\">このオークションは終了しています</p>\n");
    body += QStringLiteral("</div>\n<!-- /TITLEBAR -->\n");
    body += QStringLiteral("<div id=\"itemImage\"><img src=\"/img/item/") + aid
        + QStringLiteral("_1.jpg\" width=\"300\" height=\"225\" alt=\"\"></div>\n");
    body += QStringLiteral("<table class=\"info\" cellspacing=\"0\">\n");
    body += QStringLiteral("<tr><th>終了時の価格</th><td><b>") + str(a, "price") + QStringLiteral(" 円</b></td></tr>\n");
    body += QStringLiteral("<tr><th>数量</th><td>") + QString::number(qMax(quantity, 1)) + QStringLiteral("</td></tr>\n");
    body += QStringLiteral("<tr><th>終了日時</th><td>") + str(a, "endTime") + QStringLiteral("</td></tr>\n");
    body += QStringLiteral("<tr><th>オークションID</th><td>") + aid + QStringLiteral("</td></tr>\n");
    body += QStringLiteral("</table>\n");
    body += QStringLiteral("<!-- SELLERINFORMATION -->\n<div class=\"seller\">\n<h2>出品者情報</h2>\n");
    body += QStringLiteral("<p>出品者：<a href=\"") + base + QStringLiteral("/openuser/jp/user/") + seller
        + QStringLiteral("\">") + seller + QStringLiteral("</a>（<a href=\"") + base
        + QStringLiteral("/jp/show/rating?userID=") + seller + QStringLiteral("\">評価</a>）</p>\n</div>\n");

    if (!winners.isEmpty()) {
        body += QStringLiteral("<h2>落札者</h2>\n<!-- LISTTABLE -->\n<table class=\"winners\" cellspacing=\"0\" width=\"100%\">\n");
        body += QStringLiteral("<tr><th>落札者</th><th>連絡</th><th>数量</th><th>落札価格</th></tr>\n");
        for (int i = 0; i < winners.size(); ++i) {
            const QJsonObject w = winners.at(i).toObject();
            const QString id = str(w, "id");
            if (i > 0)
                body += QStringLiteral("<tr class=\"decDel\"><td colspan=\"4\"><hr size=\"1\"></td></tr>\n");
            body += QStringLiteral("<tr>\n");
            body += QStringLiteral("<td class=\"decBg01 decBg05\">") + id + QStringLiteral("</td>\n");
            // A winner with contact "mail" gets a mail link; every other winner gets the
            // trade-navi link for this auction.
            if (str(w, "contact") == QLatin1String("mail")) {
                body += QStringLiteral("<td class=\"decBg01\"><a href=\"mailto:") + id
                    + QStringLiteral("@mail.example.jp\">メール</a></td>\n");
            } else {
                body += QStringLiteral("<td class=\"decBg01\"><a href=\"") + base + QStringLiteral("/jp/show/contact?aID=")
                    + aid + QStringLiteral("\">取引ナビ</a></td>\n");
            }
            body += QStringLiteral("<td class=\"decBg01 decBg05\">") + str(w, "quantity", QStringLiteral("1"))
                + QStringLiteral("</td>\n");
            body += QStringLiteral("<td class=\"decBg01 decBg05\">") + str(w, "price") + QStringLiteral(" 円</td>\n");
            body += QStringLiteral("</tr>\n");
        }
        body += QStringLiteral("</table>\n<!-- /LISTTABLE -->\n");
    } else {
        body += QStringLiteral("<p class=\"nowinner\">落札者はいません。</p>\n");
    }
    body += QStringLiteral("<!-- /SELLERINFORMATION -->\n");
    body += QStringLiteral("<div id=\"description\">\n<h2>商品説明</h2>\n<p>ご覧いただきありがとうございます。</p>\n</div>\n");
    return page(title + QStringLiteral(" - Yahoo!オークション"), body);
}

HttpResponse AuctionSite::contactPage(const HttpRequest &req)
{
    const QString who = accountOf(req);
    const QString aid = decode(req.queryValue("aID"));
    const QJsonObject a = aid.isEmpty() ? QJsonObject() : auction(aid);
    const QString title = QStringLiteral("取引ナビ - Yahoo!オークション");
    // The login check comes before the existence check, so a logged-out visitor never learns
    // whether the auction exists.
    if (who.isEmpty())
        return page(title, QStringLiteral("<p>ログインしてください</p>\n<p><a href=\"/config/login?\">ログイン</a></p>\n"));
    if (a.isEmpty())
        return page(title, QStringLiteral("<p>指定されたオークションは存在しません。</p>\n"), 404);
    // Like the status page, the navi pages greet the account they are shown to.
    return page(title, greeting(who) + m_navi.contactPage(aid, a, buyerOf(aid, req), baseUrl(req), userBaseUrl(req)));
}

HttpResponse AuctionSite::messagePage(const HttpRequest &req)
{
    const QString who = accountOf(req);
    const QString aid = decode(req.queryValue("aID"));
    const QString title = QStringLiteral("取引ナビ - Yahoo!オークション");
    if (who.isEmpty())
        return page(title, QStringLiteral("<p>ログインしてください</p>\n"));
    bool found = false;
    // A missing or non-numeric "no" reads as 0. The auction object may be empty here, and the
    // board itself decides whether the message exists.
    const QString body = m_navi.messagePage(aid, req.queryValue("no").toInt(), auction(aid), baseUrl(req),
                                            userBaseUrl(req), &found);
    if (!found)
        return page(title, NaviBoard::procedureErrorPage());
    return page(title, greeting(who) + body);
}

// Turns a form helper's answer into a page. dropConnection makes the server close without
// replying.
HttpResponse AuctionSite::formPage(const FormAnswer &answer)
{
    HttpResponse res = page(answer.title, answer.body, answer.status);
    if (answer.dropConnection)
        res.closeWithoutAnswer = true;
    if (answer.stored) {
        ++m_storedPosts;
        const int expireAfter = m_fixture.value(QStringLiteral("expireAfterPosts")).toInt(0);
        // Once stored posts reach expireAfterPosts, every session and the default session are
        // dropped. With 2, the second stored post logs everyone out, and because the count keeps
        // rising each later stored post does so again until a reset.
        if (expireAfter > 0 && m_storedPosts >= expireAfter) {
            m_sessions.clear();
            m_defaultSession.clear();
        }
    }
    return res;
}

HttpResponse AuctionSite::naviConfirm(const HttpRequest &req)
{
    if (accountOf(req).isEmpty())
        return page(QStringLiteral("取引ナビ - Yahoo!オークション"), QStringLiteral("<p>ログインしてください</p>\n"));
    // Needs a login but passes no account; the form helper judges the decoded fields against the
    // fixture.
    return formPage(m_forms.naviConfirm(m_fixture, formFields(req.body)));
}

HttpResponse AuctionSite::naviSubmit(const HttpRequest &req)
{
    const QString who = accountOf(req);
    if (who.isEmpty())
        return page(QStringLiteral("取引ナビ - Yahoo!オークション"), QStringLiteral("<p>ログインしてください</p>\n"));
    // Passes the poster's account and the navi board along so the submission can be stored under
    // that account.
    return formPage(m_forms.naviSubmit(m_fixture, formFields(req.body), who, m_navi));
}

HttpResponse AuctionSite::feedbackPage(const HttpRequest &req)
{
    const QString title = QStringLiteral("評価 - Yahoo!オークション");
    if (accountOf(req).isEmpty())
        return page(title, QStringLiteral("<p>ログインしてください</p>\n<p><a href=\"/config/login?\">ログイン</a></p>\n"));
    const QString aid = decode(req.queryValue("aID"));
    // The seller shown on the feedback form comes from the "t" query value.
    const QString seller = decode(req.queryValue("t"));
    if (aid.isEmpty() || auction(aid).isEmpty())
        return page(title, QStringLiteral("<p>指定されたオークションは存在しません。</p>\n"), 404);
    return formPage(m_forms.feedbackPage(seller, aid));
}

HttpResponse AuctionSite::feedbackConfirm(const HttpRequest &req)
{
    if (accountOf(req).isEmpty())
        return page(QStringLiteral("評価 - Yahoo!オークション"), QStringLiteral("<p>ログインしてください</p>\n"));
    return formPage(m_forms.feedbackConfirm(m_fixture, formFields(req.body)));
}

HttpResponse AuctionSite::feedbackSubmit(const HttpRequest &req)
{
    const QString who = accountOf(req);
    if (who.isEmpty())
        return page(QStringLiteral("評価 - Yahoo!オークション"), QStringLiteral("<p>ログインしてください</p>\n"));
    return formPage(m_forms.feedbackSubmit(m_fixture, formFields(req.body), who));
}

HttpResponse AuctionSite::userPage(const HttpRequest &req)
{
    // Uses only the segment after the last '/', so "/openuser/jp/user/abc" gives "abc".
    const QString id = decode(QByteArray::fromPercentEncoding(req.path.mid(req.path.lastIndexOf('/') + 1)));
    return page(id + QStringLiteral(" - Yahoo!オークション"),
                QStringLiteral("<p>") + id + QStringLiteral(" さんの出品リスト</p>\n"));
}

HttpResponse AuctionSite::apiAuctionItem(const HttpRequest &req)
{
    const QString appid = QString::fromUtf8(req.queryValue("appid"));
    const QString aid = QString::fromUtf8(req.queryValue("auctionID"));
    // Without a fixture "appid" string, defaultAppId() is the only accepted value.
    const QString accepted = str(m_fixture, "appid", defaultAppId());
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    const QJsonObject a = aid.isEmpty() ? QJsonObject() : auction(aid);
    // A wrong appid takes precedence: it gives 403 even when the auction is also missing, and a
    // missing auction with the right appid gives 404.
    if (appid != accepted || a.isEmpty()) {
        xml += QStringLiteral("<Error>\n<Message>")
            + (appid != accepted ? QStringLiteral("Invalid appid") : QStringLiteral("Auction not found"))
            + QStringLiteral("</Message>\n</Error>\n");
        HttpResponse res = HttpResponse::text(appid != accepted ? 403 : 404, xml.toUtf8(),
                                              "text/xml; charset=utf-8");
        return res;
    }
    xml += QStringLiteral("<ResultSet totalResultsAvailable=\"1\" totalResultsReturned=\"1\" firstResultPosition=\"1\">\n");
    xml += QStringLiteral("<Result>\n");
    xml += QStringLiteral("<AuctionID>") + xmlEscaped(aid) + QStringLiteral("</AuctionID>\n");
    xml += QStringLiteral("<Title>") + xmlEscaped(str(a, "title")) + QStringLiteral("</Title>\n");
    xml += QStringLiteral("<Seller><Id>") + xmlEscaped(str(a, "seller")) + QStringLiteral("</Id></Seller>\n");
    // Three cases for the end time: a string "apiEndTime" is sent as given, even when empty; JSON
    // null leaves the element out; an absent or non-string, non-null value is derived from
    // "endTime" and left out when that does not match the expected pattern.
    const QJsonValue explicitEnd = a.value(QStringLiteral("apiEndTime"));
    QString end;
    bool withEnd = true;
    if (explicitEnd.isString())
        end = explicitEnd.toString();
    else if (explicitEnd.isNull())
        withEnd = false;
    else
        end = apiEndTimeFrom(str(a, "endTime"));
    if (withEnd && (explicitEnd.isString() || !end.isEmpty()))
        xml += QStringLiteral("<endtime>") + end + QStringLiteral("</endtime>\n");
    xml += QStringLiteral("</Result>\n</ResultSet>\n");
    return HttpResponse::text(200, xml.toUtf8(), "text/xml; charset=utf-8");
}

HttpResponse AuctionSite::versionFile(const HttpRequest &)
{
    // The version text is built from the fixture by the update helper.
    return versionText(m_fixture);
}

HttpResponse AuctionSite::updateFileOf(const HttpRequest &)
{
    return updateFile(m_fixture);
}

} // namespace sitedouble
