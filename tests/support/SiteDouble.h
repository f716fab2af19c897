#pragma once
// Runs tessaly-sitedouble, the stand-in for the auction site, for one test
// program: on a free loopback port, with a JSON fixture (see
// tools/sitedouble/AuctionSite.h for its keys). Control calls are plain
// blocking HTTP and need no event loop.
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class SiteDouble
{
public:
    SiteDouble();
    ~SiteDouble();
    SiteDouble(const SiteDouble &) = delete;
    SiteDouble &operator=(const SiteDouble &) = delete;

    // Starts the double and waits for it to listen. False with errorString()
    // when it does not come up.
    bool start(const QJsonObject &fixture = QJsonObject());
    void stop();
    bool isRunning() const;

    // "http://127.0.0.1:<port>", no trailing slash.
    QString baseUrl() const;
    quint16 port() const { return m_port; }

    // Replaces the fixture of the running double; logged-in sessions stay.
    bool setFixture(const QJsonObject &fixture);
    // Every POST the double received (control calls excepted), oldest first:
    // objects with "path", "target", "headers", "body" (the raw bytes as
    // Latin-1), "fields" (the form fields decoded: percent escapes, then the
    // page encoding) and "account" (whose session sent it).
    QJsonArray posts() const;
    // Every request: "method", "target", "status", "account".
    QJsonArray log() const;
    // Forgets posts, log and sessions.
    bool reset();
    // A new navi message of the deal `aid` by `writer` (the seller: a
    // received one; the buyer: a sent one). False when the double refused it.
    bool addNaviMessage(const QString &aid, const QString &writer, const QString &text);

    // Points every [Site] key of the settings file at the double (AppId only
    // when the fixture names its own).
    bool writeSiteKeys(const QString &iniPath) const;

    QString errorString() const { return m_error; }

    // One account with a password and a few won auctions; a base for tests
    // to change.
    static QJsonObject sampleFixture();

    // Raw blocking HTTP exchange with the double: returns the body, the
    // status in *status (0 when there was no answer).
    QByteArray request(const QByteArray &method, const QByteArray &target,
                       const QByteArray &body = QByteArray(), int *status = nullptr) const;

private:
    QProcess m_process;
    QTemporaryDir m_dir;
    quint16 m_port = 0;
    QJsonObject m_fixture;
    mutable QString m_error;
};
