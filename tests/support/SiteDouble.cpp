/*
 * Starts the site double executable as a child process, with the fixture written to a JSON file in
 * a temporary folder. It then reads the first stdout line, "READY <port>", to learn the loopback
 * port. Every control call (setFixture, posts, log, reset, addNaviMessage) is a one-shot blocking
 * HTTP/1.1 exchange that request builds by hand on a QTcpSocket, and each call judges success by
 * the status that request parses. start must succeed before request or baseUrl give anything
 * useful, because the port stays 0 until then. m_error keeps the last failure text and is mutable
 * so const calls can set it.
 */
#include "SiteDouble.h"

#include "TestSupport.h"

#if __has_include("storage/IniFile.h")
#include "storage/IniFile.h"
// The macro picks which branch writeSiteKeys compiles: writes through the settings class when its
// header exists, otherwise plain text appended to the file.
#define SITEDOUBLE_HAS_INIFILE 1
#endif

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTcpSocket>

namespace {
// Bounds both the wait for the process to start and the wait for its READY line.
const int StartTimeoutMs = 10000;
// Bounds the connect and, separately, the reading of one whole answer.
const int RequestTimeoutMs = 10000;
}

SiteDouble::SiteDouble() = default;

// Kills the child so no double outlives the object.
SiteDouble::~SiteDouble() { stop(); }

bool SiteDouble::start(const QJsonObject &fixture)
{
    // Calling start again replaces a running double instead of leaving two.
    stop();
    // Stored before any check so writeSiteKeys can still read the fixture's appid.
    m_fixture = fixture;
    // The temporary folder is created with the object; if that failed, there is nowhere to write
    // the fixture.
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString path = m_dir.filePath(QStringLiteral("fixture.json"));
    QFile file(path);
    // Truncate keeps bytes of a longer fixture from an earlier start from trailing the new JSON.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(QJsonDocument(fixture).toJson()) < 0) {
        m_error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    file.close();

    // Separate channels keep stderr out of the READY line; stderr is read only to build the error
    // text.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // Port 0 lets the double choose a free port, which it reports back on stdout.
    m_process.start(TestSupport::siteDoubleExecutable(),
                    {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--fixture"), path,
                     QStringLiteral("--exit-with-stdin")});
    if (!m_process.waitForStarted(StartTimeoutMs)) {
        m_error = QStringLiteral("cannot start %1: %2")
                      .arg(TestSupport::siteDoubleExecutable(), m_process.errorString());
        return false;
    }
    QByteArray out;
    QDeadlineTimer deadline(StartTimeoutMs);
    // Reads until a full line arrives, the deadline passes or the process exits. The wait is
    // clamped to at least 1 ms so it is never -1, which would wait without limit.
    while (!out.contains('\n') && !deadline.hasExpired()
           && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        out += m_process.readAllStandardOutput();
    }
    // Only the first line counts; with no newline, indexOf gives -1 and left(-1) keeps the whole
    // buffer.
    const QByteArray line = out.left(out.indexOf('\n')).trimmed();
    if (!line.startsWith("READY ")) {
        m_error = QStringLiteral("the site double did not start: %1 %2")
                      .arg(QString::fromLocal8Bit(out),
                           QString::fromLocal8Bit(m_process.readAllStandardError()));
        stop();
        return false;
    }
    // Example: "READY 50123" gives mid(6) = "50123", so port 50123. Text that is not a number
    // gives 0, and start returns false.
    m_port = quint16(line.mid(6).toUInt());
    return m_port != 0;
}

void SiteDouble::stop()
{
    // The wait after kill is bounded to 5 s.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // With the port at 0, isRunning is false and baseUrl names port 0 until the next start.
    m_port = 0;
}

bool SiteDouble::isRunning() const
{
    return m_process.state() == QProcess::Running && m_port != 0;
}

QString SiteDouble::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QByteArray SiteDouble::request(const QByteArray &method, const QByteArray &target,
                               const QByteArray &body, int *status) const
{
    // Cleared first so every early return reports 0, the "no answer" status.
    if (status)
        *status = 0;
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), m_port);
    if (!socket.waitForConnected(RequestTimeoutMs)) {
        m_error = socket.errorString();
        return QByteArray();
    }
    // Connection: close makes the double end the connection after answering, which is how the read
    // loop below knows the answer is complete.
    QByteArray req = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1:"
        + QByteArray::number(m_port) + "\r\nConnection: close\r\n";
    // Example: a POST with an empty body still sends "Content-Length: 0"; a GET with an empty body
    // sends no length.
    if (!body.isEmpty() || method == "POST")
        req += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    req += "\r\n" + body;
    socket.write(req);
    QByteArray answer;
    QDeadlineTimer deadline(RequestTimeoutMs);
    // Stops once the peer has closed and every byte is read, or when the deadline passes; then
    // whatever arrived is parsed.
    while (!deadline.hasExpired()) {
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
            break;
        if (socket.bytesAvailable() == 0)
            socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        answer += socket.readAll();
    }
    // The headers end at the first blank line; without one, nothing usable came back.
    const int headEnd = answer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        m_error = QStringLiteral("no answer to %1").arg(QString::fromLatin1(target));
        return QByteArray();
    }
    if (status)
        *status = answer.mid(9, 3).toInt();
    // Returns everything after the blank line, with the headers dropped.
    return answer.mid(headEnd + 4);
}

bool SiteDouble::setFixture(const QJsonObject &fixture)
{
    int status = 0;
    // On any status other than 200, the double's answer body becomes the error text.
    const QByteArray answer = request("POST", "/__double/fixture", QJsonDocument(fixture).toJson(), &status);
    if (status != 200) {
        m_error = QString::fromUtf8(answer);
        return false;
    }
    // Updated only on success, so m_fixture matches what the double holds.
    m_fixture = fixture;
    return true;
}

QJsonArray SiteDouble::posts() const
{
    // An empty or non-array answer parses to an empty array, so a failed request looks the same as
    // no posts.
    return QJsonDocument::fromJson(request("GET", "/__double/posts")).array();
}

QJsonArray SiteDouble::log() const
{
    return QJsonDocument::fromJson(request("GET", "/__double/log")).array();
}

bool SiteDouble::reset()
{
    int status = 0;
    // Only the status matters; the body is ignored.
    request("POST", "/__double/reset", QByteArray(), &status);
    return status == 200;
}

bool SiteDouble::addNaviMessage(const QString &aid, const QString &writer, const QString &text)
{
    // The subject is the same fixed text for every message.
    const QJsonObject message{{QStringLiteral("aid"), aid}, {QStringLiteral("writer"), writer},
                              {QStringLiteral("subject"), QStringLiteral("その他")}, {QStringLiteral("text"), text}};
    int status = 0;
    request("POST", "/__double/navi", QJsonDocument(message).toJson(), &status);
    return status == 200;
}

bool SiteDouble::writeSiteKeys(const QString &iniPath) const
{
    // Every key points at the same base; only PortalTopUrl gets a trailing slash.
    const QString base = baseUrl();
    QList<QPair<QString, QString>> keys = {
        {QStringLiteral("LoginSecureUrl"), base},
        {QStringLiteral("LoginPlainUrl"), base},
        {QStringLiteral("PortalTopUrl"), base + QStringLiteral("/")},
        {QStringLiteral("ClosedUserUrl"), base},
        {QStringLiteral("UserUrl"), base},
        {QStringLiteral("ItemUrl"), base},
        // The double's item pages have no numbered "page" host, so the edit
        // host is the prefix alone.
        {QStringLiteral("EditHostPrefix"), base},
        {QStringLiteral("EditHostSuffix"), QString()},
        {QStringLiteral("ApiUrl"), base},
        {QStringLiteral("UpdateUrl"), base},
    };
    // AppId is added only when the fixture names a non-empty one, so otherwise the file's own
    // AppId is left alone.
    const QString appid = m_fixture.value(QStringLiteral("appid")).toString();
    if (!appid.isEmpty())
        keys.append({QStringLiteral("AppId"), appid});

#ifdef SITEDOUBLE_HAS_INIFILE
    IniFile ini(iniPath);
    // Stops at the first failed write; keys already written stay in the file.
    for (const auto &k : keys) {
        ini.WriteString(QStringLiteral("Site"), k.first, k.second);
        if (!ini.LastWriteSucceeded()) {
            m_error = ini.LastError();
            return false;
        }
    }
    return true;
#else
    // Without the settings class: a plain [Site] section appended (ASCII, so
    // the CP932 file stays valid).
    QFile file(iniPath);
    // Append leaves existing sections in place.
    if (!file.open(QIODevice::Append)) {
        m_error = file.errorString();
        return false;
    }
    // The leading line break starts the section on its own line even when the file does not end
    // with one.
    QByteArray text = "\r\n[Site]\r\n";
    for (const auto &k : keys)
        text += k.first.toLatin1() + '=' + k.second.toLatin1() + "\r\n";
    // True only when every byte was written.
    return file.write(text) == text.size();
#endif
}

QJsonObject SiteDouble::sampleFixture()
{
    // Builds one won auction; prices are text with thousands commas, and seller ids are Latin-1
    // literals.
    auto won = [](const char *aid, const QString &title, const char *price, const QString &end,
                  const char *seller) {
        QJsonObject o;
        o.insert(QStringLiteral("aid"), QLatin1String(aid));
        o.insert(QStringLiteral("title"), title);
        o.insert(QStringLiteral("price"), QLatin1String(price));
        o.insert(QStringLiteral("endTime"), end);
        o.insert(QStringLiteral("seller"), QLatin1String(seller));
        return o;
    };
    QJsonObject account;
    account.insert(QStringLiteral("id"), QStringLiteral("buyer_1"));
    account.insert(QStringLiteral("password"), QStringLiteral("secret1"));
    account.insert(QStringLiteral("won"),
                   QJsonArray{won("b1000000003", QStringLiteral("万年筆 ペン先14K"), "12,500",
                                  QStringLiteral("12月24日 22時31分"), "pen_shop"),
                              won("b1000000002", QStringLiteral("文庫本 5冊セット"), "800",
                                  QStringLiteral("12月20日 21時05分"), "book_seller"),
                              won("x1000000001", QStringLiteral("古い切手 シート"), "1,050",
                                  QStringLiteral("11月3日 9時7分"), "stamp_kan")});
    QJsonObject fixture;
    // The sample holds exactly one account.
    fixture.insert(QStringLiteral("accounts"), QJsonArray{account});
    return fixture;
}
