#pragma once
// Page transport: every page the program fetches or posts to by itself (the
// auction site, its web API, the update server) goes through `html`.
//
// Calls block until the answer is in (or the request failed), so a worker
// thread can use its own object directly; each call turns a local event loop
// on the calling thread, which therefore needs no running event loop of its
// own. Every thread keeps one network manager for its life, so connections
// are reused. A job cancelled with EventWait::StopAllOn(its thread), and every
// request once the program quits, ends at once with an empty page. An object
// is used by one thread at a time.
//
// Nothing here raises an error: a failed request (unreachable host, broken
// transfer, TLS failure, a limit below exceeded) leaves the page text
// empty. The HTTP status is not examined: an error page is read like any other.
// What became of the last request (Outcome()) says why, for the words of a
// failure line.
//
// Cookies come from, and go to, the process-wide CookieStore, which the
// embedded browser shares; so a login done in the browser accompanies every
// request made here.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <utility>

// How a request ended.
struct FetchOutcome
{
    enum Kind {
        Answered,    // an answer arrived whole (its status may be an error)
        NoAnswer,    // nothing arrived for `seconds`
        TooSlow,     // the answer did not end within `seconds`
        TooLarge,    // the body went past the size limit
        Broken,      // the connection broke off (reset, closed, body cut short)
        Unreachable, // no connection to the host
        BadAddress,  // not a web address, or redirected nowhere usable (a loop, another scheme)
        Stopped,     // the job was dropped or the program closes
    };
    Kind kind = Answered;
    int status = 0;       // the HTTP status when one arrived; 0 otherwise
    double seconds = 0;   // NoAnswer, TooSlow: the limit that ended the request

    bool answered() const { return kind == Answered; }
    // An answer whose status is not a success (0: not known, counted as one).
    bool errorStatus() const { return kind == Answered && status != 0 && (status < 200 || status > 299); }
};

// A page with what became of its request. Made from bytes alone (a page
// that did not come through the transport) it counts as answered.
struct FetchedPage
{
    FetchedPage() = default;
    FetchedPage(QByteArray bytes) : Bytes(std::move(bytes)) {}
    FetchedPage(QByteArray bytes, FetchOutcome outcome) : Bytes(std::move(bytes)), Outcome(outcome) {}

    QByteArray Bytes;
    FetchOutcome Outcome;
};

class html
{
public:
    html();
    virtual ~html();

    html(const html &) = delete;
    html &operator=(const html &) = delete;

    // Fetches the address by GET into the page text.
    void Get(const QString &url);
    // Appends name=value to the form data; fields are joined by "&&".
    // Nothing is URL-encoded: callers pass text that needs none.
    void AddFormField(const QString &name, const QString &value);
    // Sends the form data by POST to the path of the address (its query part
    // is not sent) and puts the response body into the page text.
    void Post(const QString &url);
    // Converts the page text to CP932 in place, detecting the source encoding
    // (helped by the charset the server declared for the last response).
    void ToShiftJis();
    // The page text: the body of the last response (after ToShiftJis, CP932).
    const QByteArray &PageText() const;
    // One page by GET with a transport of its own, in CP932; empty when the
    // request failed.
    static QByteArray GetInCp932(const QString &url);
    // The same with what became of the request.
    static FetchedPage FetchInCp932(const QString &url);
    // What became of the last Get or Post.
    const FetchOutcome &Outcome() const { return m_outcome; }

    // The form data collected so far.
    const QString &FormData() const;
    // Header fields of the last response (empty after a failed request).
    const QList<QPair<QByteArray, QByteArray>> &ResponseHeaders() const;
    // One header field of the last response (name compared without case).
    QByteArray ResponseHeader(const QByteArray &name) const;

    // The limits of one request. A broken or hostile server cannot hold a
    // request longer than the time limit, nor fill the memory: a request that
    // goes past a limit is abandoned and its page text stays empty.
    //  - time-out: time without anything arriving (60 s unless set);
    //  - time limit: the whole request, however steadily bytes trickle in
    //    (180 s unless set);
    //  - body size: the largest body read (32 MiB unless set).
    // The process-wide defaults apply to objects that set none of their own.
    static void SetDefaultTimeout(int milliseconds);
    static int DefaultTimeout();
    static void SetDefaultTimeLimit(int milliseconds);
    static int DefaultTimeLimit();
    static void SetDefaultMaxBodySize(qint64 bytes);
    static qint64 DefaultMaxBodySize();
    void SetTimeout(int milliseconds);
    void SetMaxBodySize(qint64 bytes) { m_maxBodySize = bytes; }
    // Closes the connections this thread keeps open, so that the next request
    // connects anew (after a change of the trusted certificates).
    static void ResetConnections();

private:
    void Transfer(bool post, const QString &url);

    QByteArray m_pageText;
    QString m_formData;
    QList<QPair<QByteArray, QByteArray>> m_responseHeaders;
    FetchOutcome m_outcome;
    int m_timeout = -1;
    qint64 m_maxBodySize = -1;
};
