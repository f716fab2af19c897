#include "site/CookieStore.h"

#include "core/Constants.h"
#include "site/WebModule.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkCookieJar>

#include <optional>

namespace {

// The cookie list itself. QNetworkCookieJar supplies the matching rules
// (domain, path, secure, expiry); it is used only under the store's lock.
class CookieList : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::allCookies;
    using QNetworkCookieJar::setAllCookies;
    bool isAcceptable(const QNetworkCookie &cookie, const QUrl &url) const
    {
        return validateCookie(cookie, url);
    }
};

struct Change
{
    QNetworkCookie cookie;
    bool removed = false;
};

struct Shared
{
    QMutex mutex;
    CookieList list;
    // Cookies of the attached browser profiles (they live on the GUI thread;
    // the list is changed there, under the lock).
    QList<WebCookieSide *> browsers;
};

Shared &shared()
{
    // Never destroyed: a worker may still be finishing a request at exit.
    static Shared *s = new Shared;
    return *s;
}

bool isExpired(const QNetworkCookie &cookie)
{
    return !cookie.isSessionCookie() && cookie.expirationDate() < QDateTime::currentDateTimeUtc();
}

// Stores (or, for an expired cookie, deletes) one cookie. Lock held.
std::optional<Change> applyLocked(Shared &s, const QNetworkCookie &cookie)
{
    QList<QNetworkCookie> all = s.list.allCookies();
    qsizetype at = -1;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i].hasSameIdentifier(cookie)) {
            at = i;
            break;
        }
    }
    if (isExpired(cookie)) {
        if (at < 0)
            return std::nullopt;
        all.removeAt(at);
        s.list.setAllCookies(all);
        return Change{cookie, true};
    }
    if (at >= 0 && all[at] == cookie)
        return std::nullopt;
    if (at >= 0)
        all[at] = cookie;
    else
        all.append(cookie);
    s.list.setAllCookies(all);
    return Change{cookie, false};
}

// The address a cookie belongs to, as the browser wants it given.
QUrl originOf(const QNetworkCookie &cookie)
{
    QString host = cookie.domain();
    if (host.startsWith(QLatin1Char('.')))
        host.remove(0, 1);
    QUrl url;
    url.setScheme(cookie.isSecure() ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(host);
    url.setPath(QStringLiteral("/"));
    return url;
}

// The cookie as the browser is given it: a cookie for its host only carries
// no domain (with a domain the browser would widen it to the subdomains).
QNetworkCookie browserForm(const QNetworkCookie &cookie)
{
    QNetworkCookie c = cookie;
    if (!c.domain().startsWith(QLatin1Char('.')))
        c.setDomain(QString());
    return c;
}

// Hands the changes to every attached browser except `source`. The calls are
// queued to the GUI thread. Lock held, so no browser goes away meanwhile.
void forwardLocked(Shared &s, const QList<Change> &changes, WebCookieSide *source)
{
    for (WebCookieSide *browser : std::as_const(s.browsers)) {
        if (browser == source)
            continue;
        for (const Change &change : changes) {
            const QNetworkCookie cookie = change.cookie;
            const bool removed = change.removed;
            // The call is dropped when the profile goes first (its context
            // object goes with it).
            QMetaObject::invokeMethod(
                browser->Context(),
                [browser, cookie, removed] {
                    if (removed)
                        browser->DeleteCookie(browserForm(cookie), originOf(cookie));
                    else
                        browser->SetCookie(browserForm(cookie), originOf(cookie));
                },
                Qt::QueuedConnection);
        }
    }
}

} // namespace

void CookieStore::browserAdded(WebCookieSide *source, const QNetworkCookie &cookie)
{
    Shared &s = shared();
    QMutexLocker lock(&s.mutex);
    if (const auto change = applyLocked(s, cookie))
        forwardLocked(s, {*change}, source);
}

void CookieStore::browserRemoved(WebCookieSide *source, const QNetworkCookie &cookie)
{
    Shared &s = shared();
    QMutexLocker lock(&s.mutex);
    QList<QNetworkCookie> all = s.list.allCookies();
    for (qsizetype i = 0; i < all.size(); ++i) {
        // A browser replacing a cookie first reports the old value removed;
        // when the store already holds a newer value, that one stays.
        if (all[i].hasSameIdentifier(cookie) && all[i].value() == cookie.value()) {
            all.removeAt(i);
            s.list.setAllCookies(all);
            forwardLocked(s, {Change{cookie, true}}, source);
            return;
        }
    }
}

namespace {

// The jar of one network manager: every call goes to the shared store.
class SharedJar : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;

    QList<QNetworkCookie> cookiesForUrl(const QUrl &url) const override
    {
        return CookieStore::cookiesForUrl(url);
    }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &cookies, const QUrl &url) override
    {
        return CookieStore::setCookiesFromUrl(cookies, url);
    }
};

} // namespace

QNetworkCookieJar *CookieStore::createJar(QObject *parent)
{
    return new SharedJar(parent);
}

QList<QNetworkCookie> CookieStore::cookiesForUrl(const QUrl &url)
{
    Shared &s = shared();
    QMutexLocker lock(&s.mutex);
    return s.list.cookiesForUrl(url);
}

bool CookieStore::setCookiesFromUrl(const QList<QNetworkCookie> &cookies, const QUrl &url)
{
    Shared &s = shared();
    QMutexLocker lock(&s.mutex);
    QList<Change> changes;
    bool stored = false;
    for (QNetworkCookie cookie : cookies) {
        cookie.normalize(url);
        if (!s.list.isAcceptable(cookie, url))
            continue;
        if (const auto change = applyLocked(s, cookie)) {
            changes.append(*change);
            stored = stored || !change->removed;
        }
    }
    forwardLocked(s, changes, nullptr);
    return stored;
}

QList<QNetworkCookie> CookieStore::allCookies()
{
    Shared &s = shared();
    QMutexLocker lock(&s.mutex);
    return s.list.allCookies();
}

void CookieStore::attachBrowser(WebCookieSide *browser)
{
    if (!browser)
        return;
    Shared &s = shared();
    QList<QNetworkCookie> current;
    {
        QMutexLocker lock(&s.mutex);
        if (s.browsers.contains(browser))
            return;
        s.browsers.append(browser);
        current = s.list.allCookies();
    }
    // What the program's own requests collected so far goes to the browser;
    // what the browser keeps from earlier runs comes back through browserAdded.
    for (const QNetworkCookie &cookie : std::as_const(current))
        browser->SetCookie(browserForm(cookie), originOf(cookie));
    browser->LoadAll();
}

void CookieStore::detachBrowser(WebCookieSide *browser)
{
    Shared &s = shared();
    QMutexLocker lock(&s.mutex);
    s.browsers.removeAll(browser);
}

QString CookieStore::defaultProfileDir()
{
    return Tessaly::AppDirectory() + QStringLiteral("/browser");
}

int CookieStore::loadPersistedCookies(const QString &profileDir)
{
    const QString dir = profileDir.isEmpty() ? defaultProfileDir() : profileDir;
    const QString path = dir + QStringLiteral("/Cookies");
    if (!QFileInfo::exists(path))
        return 0;
    // Times in the browser's file count microseconds from 1601-01-01 UTC.
    const QDateTime epoch(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<QNetworkCookie> cookies;
    const QString connection = QStringLiteral("tessaly-browser-cookies");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT host_key, name, value, path, expires_utc, is_secure, is_httponly "
                                      "FROM cookies WHERE is_persistent=1 AND has_expires=1 AND value<>''"))) {
                while (q.next()) {
                    const QDateTime expires = epoch.addMSecs(q.value(4).toLongLong() / 1000);
                    if (expires <= now)
                        continue;
                    QNetworkCookie c(q.value(1).toString().toUtf8(), q.value(2).toString().toUtf8());
                    const QString host = q.value(0).toString();
                    // A host-only cookie is stored without its leading dot.
                    c.setDomain(host);
                    c.setPath(q.value(3).toString());
                    c.setExpirationDate(expires);
                    c.setSecure(q.value(5).toBool());
                    c.setHttpOnly(q.value(6).toBool());
                    cookies.append(c);
                }
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    Shared &s = shared();
    QMutexLocker lock(&s.mutex);
    int taken = 0;
    for (const QNetworkCookie &c : std::as_const(cookies))
        taken += applyLocked(s, c).has_value() ? 1 : 0;
    return taken;
}
