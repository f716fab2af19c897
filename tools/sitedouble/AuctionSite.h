#pragma once
// The auction site as the program sees it, played from a JSON fixture: the
// login server, the status and won-list pages, item pages, the auction web
// API and the update folder, all on one server, told apart by path (and, where
// two roles share a path, by the query).
//
// Fixture (every key optional):
// {
//   "encoding": "euc-jp" | "shift_jis" | "utf-8",   pages go out in this (default euc-jp)
//   "charsetInHeader": true, "charsetInMeta": true,   where the page names its charset
//   "lineEnd": "lf" | "crlf",
//   "latencyMs": 0,              every answer (not the /__double/ calls) goes out this much
//                                later (default: the --latency-ms of the command line)
//   "appid": "...",              the web API's accepted application ID (default: the program's)
//   "session": "buyer1",         requests without a session cookie count as logged in as this
//                                account until a logout arrives
//   "accounts": [ { "id": "buyer1", "password": "pw",
//                   "displayName": "...",      named by the re-confirmation page (default: id)
//                   "reconfirm": false,        the status page asks for the password again
//                   "won": [ { "aid": "b100", "title": "...", "price": "1,200",
//                              "endTime": "12月25日 23時59分",   as the won list shows it
//                              "seller": "seller1", "url": "...", (default: item page here)
//                              "apiEndTime": "...",  the API's text (null: no element;
//                                                   default: made from endTime)
//                              "listedTimes": n,  listed only in the first n listings
//                                                 (first pages served) of the account
//                              "winners": [ { "id": "seller1", "quantity": "1", "price": "1,200",
//                                             "contact": "navi" | "mail" } ],
//                                  rows of the item page's winners table, in this order (default:
//                                  one row with the seller, quantity 1 and the price; [] gives a
//                                  page without the table); the row's contact link goes to the
//                                  navi or is a mail address
//                              "navi": [ { "no": 1,             number (default: one more than the
//                                                               one before, from 1)
//                                          "writer": "seller1", poster (default: the seller, or the
//                                                               buyer when "sent" is true)
//                                          "sent": true,        posted by the buyer
//                                          "subject": "...",    (default by direction)
//                                          "body": "a\nb",      HTML as it is; line feeds become <br>
//                                          "date": "12月5日 10時23分",  as listed (default: made up)
//                                          "procedureError": true } ],  its page says
//                                                               "正しい手順でアクセスされていません"
//                                  the deal's navi messages, oldest first; the contact page lists
//                                  them newest first
//                              "naviProcedureError": true,  every message page of the deal says so
//                              "naviUnavailable": true,     the contact page has no message list
//                            } ] } ],
//   "auctions": [ { same fields as a won auction,     item pages of auctions in nobody's won
//                   "buyer": "buyer1" } ],            list (no default winners); "buyer" writes
//                                                      their "sent" navi messages
//   "pages": { "/path?query": "<html>..." },  served instead of the built-in page (exact
//                                              target first, then the path alone)
//   "files": { "/UpdateExe.exe": "..." },     served as they are
//   "hang": [ "/path?query", "/path" ],        requests that never get an answer
//   "faults": { "/path?query": "slowDrip" },  answers spoilt on purpose (SiteFaults.h)
//   "version": "ExeVersion=1.18\nMdbVersion=1\nUpdate=0\n"   body of /version.txt
//   "update": { "newer": true, ... }         the update folder's switches (UpdateFolder.h)
//   "naviResultFails", "naviResultReworded", "naviConfirmNoButton", "naviDropAfterPost",
//   "feedbackConfirmShows", "feedbackResultFails", "feedbackResultReworded",
//   "feedbackDropAfterPost", "expireAfterPosts", "statusPageDelayMs": the posting
//   forms' switches (PostingForms.h)
// }
// Texts of the fixture are put on the pages as they are (no HTML escaping), so
// a fixture can hold entities or broken markup on purpose.
//
// Control calls: GET/POST /__double/fixture, GET /__double/posts, GET
// /__double/log, POST /__double/reset, GET /__double/navi?aID=… (the auction's
// messages as JSON, oldest first) and POST /__double/navi with {"aid",
// "writer", "subject", "text", "date"} (appends a message; answers its number).
// The navi messages live in the double's state: a new fixture loads them
// anew, a reset keeps them. GET /__double/evaluations lists the evaluations
// received, oldest first: {"account", "aid", "seller", "rating", "comment"}
// (a reset forgets them). Navi messages are posted through the contact page's
// form (/jp/config/contact_confirm, then /jp/config/contact_submit); feedback
// through /jp/config/leavefeedback (then _confirm and _submit).
#include "HttpServer.h"
#include "NaviBoard.h"
#include "PostingForms.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

namespace sitedouble {

class AuctionSite
{
public:
    AuctionSite();

    // Replaces the fixture; the sessions of logged-in clients stay. False with
    // a reason when the fixture is not usable (nothing changes then).
    bool setFixture(const QJsonObject &fixture, QString *error);
    const QJsonObject &fixture() const { return m_fixture; }
    // The delay of every answer when the fixture names none.
    void setLatency(int milliseconds) { m_latencyMs = milliseconds; }
    NaviBoard &navi() { return m_navi; }

    HttpResponse handle(const HttpRequest &req);

    static QString defaultAppId();

private:
    using Handler = HttpResponse (AuctionSite::*)(const HttpRequest &);
    struct Route
    {
        QByteArray method;  // "GET", "POST" or "*"
        QByteArray path;    // exact path, or a prefix when prefix is set
        bool prefix = false;
        bool (*when)(const HttpRequest &) = nullptr;  // tells apart roles sharing a path
        Handler handler = nullptr;
    };
    void addRoute(const QByteArray &method, const QByteArray &path, Handler handler,
                  bool (*when)(const HttpRequest &) = nullptr, bool prefix = false);

    // Control endpoints for tests.
    HttpResponse controlFixture(const HttpRequest &req);
    HttpResponse controlPosts(const HttpRequest &req);
    HttpResponse controlLog(const HttpRequest &req);
    HttpResponse controlReset(const HttpRequest &req);
    HttpResponse controlNavi(const HttpRequest &req);
    HttpResponse controlEvaluations(const HttpRequest &req);

    // Site pages.
    HttpResponse portalTop(const HttpRequest &req);
    HttpResponse loginPage(const HttpRequest &req);
    HttpResponse loginForm(const HttpRequest &req, QString done, bool failed) const;
    HttpResponse loginPost(const HttpRequest &req);
    HttpResponse loginVerify(const HttpRequest &req);
    HttpResponse statusPage(const HttpRequest &req);
    HttpResponse wonListPage(const HttpRequest &req);
    HttpResponse itemPage(const HttpRequest &req);
    HttpResponse contactPage(const HttpRequest &req);
    HttpResponse messagePage(const HttpRequest &req);
    HttpResponse userPage(const HttpRequest &req);
    HttpResponse naviConfirm(const HttpRequest &req);
    HttpResponse naviSubmit(const HttpRequest &req);
    HttpResponse feedbackPage(const HttpRequest &req);
    HttpResponse feedbackConfirm(const HttpRequest &req);
    HttpResponse feedbackSubmit(const HttpRequest &req);
    // A posting form's answer as a page; counts stored posts for "expireAfterPosts".
    HttpResponse formPage(const FormAnswer &answer);
    HttpResponse apiAuctionItem(const HttpRequest &req);
    HttpResponse versionFile(const HttpRequest &req);
    HttpResponse updateFileOf(const HttpRequest &req);

    // Helpers.
    // "こんにちは、<who> さん", as the status page greets the account.
    static QString greeting(const QString &who);
    QString accountOf(const HttpRequest &req) const;
    QJsonObject account(const QString &id) const;
    QJsonObject auction(const QString &aid, bool *inWonList = nullptr) const;
    QJsonArray winnersOf(const QJsonObject &auction, bool inWonList) const;
    QString baseUrl(const HttpRequest &req) const;
    // "http://openuser.localhost:<port>": user pages as the navi pages link them.
    QString userBaseUrl(const HttpRequest &req) const;
    // The buyer of an auction: the account whose won list holds it, else
    // the one asking.
    QString buyerOf(const QString &aid, const HttpRequest &req) const;
    QString itemUrlOf(const QJsonObject &auction, const HttpRequest &req) const;
    HttpResponse page(const QString &title, const QString &body, int status = 200) const;
    HttpResponse logout(const HttpRequest &req);
    QList<QPair<QString, QString>> formFields(const QByteArray &data) const;
    QByteArray encodingLabel() const;
    QByteArray encode(const QString &text) const;
    QString decode(const QByteArray &bytes) const;

    QList<Route> m_routes;
    QJsonObject m_fixture;
    QHash<QByteArray, QString> m_sessions;  // cookie value -> account ID
    QString m_defaultSession;
    QJsonArray m_posts;
    QJsonArray m_log;
    quint64 m_nextToken = 1;
    int m_latencyMs = 0;
    QHash<QString, int> m_listings;   // account ID -> first won-list pages served
    NaviBoard m_navi;
    PostingForms m_forms;
    int m_storedPosts = 0;
};

// Text conversion through ICU; unmappable characters get the converter's
// substitute.
QByteArray encodeWith(const QString &text, const char *icuName);
QString decodeWith(const QByteArray &bytes, const char *icuName);

} // namespace sitedouble
