#pragma once
// One form POST that reaches the server at most once: the final request of a
// post (the posting button). It goes out on a connection of its own, made for
// it and closed after it ("Connection: close"), and is never sent again,
// whatever happens to the connection. A general HTTP library or the browser
// engine may repeat a request whose reused connection closed before the
// answer; for a message that cannot be taken back that would post twice.
//
// The request carries the cookies of the shared CookieStore (the browser's
// login), and the cookies the answer sets go back into it. Runs on the
// calling thread's event loop and answers through the callback, never by
// waiting.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QAbstractSocket;
class QTimer;

class OneShotPost : public QObject
{
    Q_OBJECT
public:
    struct Result
    {
        // Any byte of the request left this program: from here on the
        // server may have acted on it.
        bool sent = false;
        // A whole answer came back (status line, headers, the whole body).
        bool answered = false;
        int status = 0;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QString error;  // why there is no whole answer

        QByteArray header(const QByteArray &name) const;
    };

    struct Request
    {
        QUrl url;
        QByteArray body;
        QByteArray contentType = "application/x-www-form-urlencoded";
        QUrl referer;
        QByteArray userAgent;
        int timeLimitMs = 60000;   // the whole exchange
        qint64 maxBodySize = 32 * 1024 * 1024;
    };

    // Sends the request once; `done` runs once, on this thread. The object
    // deletes itself afterwards.
    static void Send(const Request &request, std::function<void(const Result &)> done);

    // Not for the program: the request's bytes as they go out (tests).
    static QByteArray RequestBytes(const Request &request);

private:
    OneShotPost(const Request &request, std::function<void(const Result &)> done);
    void start();
    void connected();
    void readAnswer();
    // Parses what arrived; true when the answer is whole (or can never be).
    bool parse(bool closed);
    void finish(const QString &error);

    Request m_request;
    std::function<void(const Result &)> m_done;
    QAbstractSocket *m_socket = nullptr;
    QTimer *m_limit = nullptr;
    QByteArray m_in;
    Result m_result;
    bool m_finished = false;
};
