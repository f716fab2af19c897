// A session the browser profile kept from an earlier run reaches the
// program's own requests at start, before the browser engine runs: lasting
// cookies are read from the profile's cookie file; session, expired and
// encrypted ones are not.
#include "MiniHttpServer.h"
#include "site/CookieStore.h"
#include "site/Html.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Microseconds since 1601-01-01 UTC, as the browser stores times.
qint64 browserTime(const QDateTime &t)
{
    // Times are counted in milliseconds and then scaled, so the stored microseconds always end in
    // 000. For example, one second after the epoch gives 1000 ms, stored as 1000000.
    const QDateTime epoch(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC);
    return epoch.msecsTo(t) * 1000;
}

} // namespace

class TestPersistedCookies : public QObject
{
    Q_OBJECT

private slots:
    void lastingCookiesAccompanyRequests()
    {
        QTemporaryDir profile;
        {
            // The named connection keeps this writer apart from any default connection. The
            // enclosing block ends the lives of `db` and `q` before removeDatabase, which Qt warns
            // about while a connection is still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
            db.setDatabaseName(profile.filePath(QStringLiteral("Cookies")));
            QVERIFY(db.open());
            QSqlQuery q(db);
            // The table follows the browser's cookie file: 18 columns, filled in this order by the
            // INSERT below.
            QVERIFY(q.exec(QStringLiteral(
                "CREATE TABLE cookies(creation_utc INTEGER NOT NULL,host_key TEXT NOT NULL,top_frame_site_key TEXT NOT NULL,"
                "name TEXT NOT NULL,value TEXT NOT NULL,encrypted_value BLOB NOT NULL,path TEXT NOT NULL,"
                "expires_utc INTEGER NOT NULL,is_secure INTEGER NOT NULL,is_httponly INTEGER NOT NULL,"
                "last_access_utc INTEGER NOT NULL,has_expires INTEGER NOT NULL,is_persistent INTEGER NOT NULL,"
                "priority INTEGER NOT NULL,samesite INTEGER NOT NULL,source_scheme INTEGER NOT NULL,"
                "source_port INTEGER NOT NULL,is_same_party INTEGER NOT NULL)")));
            const qint64 later = browserTime(QDateTime::currentDateTimeUtc().addDays(30));
            const qint64 past = browserTime(QDateTime::currentDateTimeUtc().addDays(-1));
            struct Row { const char *name, *value, *encrypted; qint64 expires; int persistent; };
            // There are four kinds of cookie: a lasting one, a session one (no expiry, not
            // persistent), one that expired yesterday, and one whose value exists only in
            // encrypted_value. Only LOGIN may be taken.
            const Row rows[] = {{"LOGIN", "kept-session", "", later, 1},
                                {"TEMP", "gone-at-exit", "", 0, 0},
                                {"OLD", "expired", "", past, 1},
                                {"SEALED", "", "v10xxxx", later, 1}};
            for (const Row &r : rows) {
                q.prepare(QStringLiteral("INSERT INTO cookies VALUES(0,'127.0.0.1','',?,?,?,'/',?,0,1,0,?,?,1,0,1,0,0)"));
                q.addBindValue(QString::fromLatin1(r.name));
                q.addBindValue(QString::fromLatin1(r.value));
                q.addBindValue(QByteArray(r.encrypted));
                q.addBindValue(r.expires);
                // has_expires follows from the expiry. TEMP's 0 gives 0, and every other row gives
                // 1.
                q.addBindValue(r.expires != 0 ? 1 : 0);
                q.addBindValue(r.persistent);
                QVERIFY(q.exec());
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("writer"));

        // The count of cookies taken is exactly one: LOGIN.
        QCOMPARE(CookieStore::loadPersistedCookies(profile.path()), 1);

        QByteArray sent;
        // The handler records the Cookie header of whatever request arrives, so the comparison
        // below shows exactly what the program sent.
        MiniHttpServer server([&](const MiniHttpServer::Request &r) -> std::optional<QByteArray> {
            sent = r.headers.value("cookie");
            return MiniHttpServer::answer("200 OK", "page");
        });
        html page;
        // The request goes through the program's own html client, with no browser engine involved.
        page.Get(server.url("/jp/show/mystatus"));
        // Only the lasting cookie travels, as a single name=value pair.
        QCOMPARE(sent, QByteArray("LOGIN=kept-session"));
        // A second load takes nothing new; a missing file nothing at all.
        QCOMPARE(CookieStore::loadPersistedCookies(profile.path()), 0);
        // A folder with no cookie file is not an error; it just yields 0.
        QCOMPARE(CookieStore::loadPersistedCookies(profile.filePath(QStringLiteral("none"))), 0);
    }
};

QTEST_GUILESS_MAIN(TestPersistedCookies)
#include "tst_persistedcookies.moc"
