// The site questions (logged in? who? password again? end time?) against the
// site double over real HTTP and against hand-made pages; the edit-host rule.
#include "core/Constants.h"
#include "core/Cp932.h"
#include "site/Endpoints.h"
#include "site/Html.h"
#include "site/HtmlYahoo.h"
#include "storage/IniFile.h"

#include "SiteDouble.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Cp932 bytes, the form in which the static page rules below take their input.
QByteArray sjis(const QString &s) { return Cp932::fromUnicode(s); }

// One account entry for the site double's fixture.
QJsonObject account(const QString &id, const QString &password)
{
    QJsonObject a;
    a.insert(QStringLiteral("id"), id);
    a.insert(QStringLiteral("password"), password);
    return a;
}

} // namespace

// Asks the site class and Endpoints questions against one site double. The double is re-fixtured
// per case. Each case also reads from or writes to the settings file in a temporary working
// directory, and puts back what it changed.
class TestHtmlYahoo : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Started once in initTestCase. Cases swap its fixture through useFixture.
    SiteDouble m_site;

    // One logged-in account (through the fixture's session) with one won
    // auction; changes go on top.
    QJsonObject fixture(const QString &encoding = QStringLiteral("euc-jp"))
    {
        // The one won auction; other cases either replace the whole list or change its fields.
        QJsonObject won;
        won.insert(QStringLiteral("aid"), QStringLiteral("b500"));
        won.insert(QStringLiteral("title"), QStringLiteral("腕時計"));
        won.insert(QStringLiteral("price"), QStringLiteral("3,000"));
        // Unpadded on purpose: the "padded fields" row expects "05月01日 09時05分" made from this.
        won.insert(QStringLiteral("endTime"), QStringLiteral("5月1日 9時5分"));
        won.insert(QStringLiteral("seller"), QStringLiteral("watch_shop"));
        QJsonObject acc = account(QStringLiteral("buyer_1"), QStringLiteral("pw1"));
        acc.insert(QStringLiteral("won"), QJsonArray{won});
        QJsonObject f;
        f.insert(QStringLiteral("encoding"), encoding);
        // The double's session is buyer_1, so every request looks logged in as buyer_1 until the
        // fixture changes.
        f.insert(QStringLiteral("session"), QStringLiteral("buyer_1"));
        f.insert(QStringLiteral("accounts"), QJsonArray{acc, account(QStringLiteral("buyer_2"), QStringLiteral("pw2"))});
        return f;
    }

    // A failed QVERIFY here returns only from this helper. The calling case goes on, but it is
    // already marked failed.
    void useFixture(const QJsonObject &f)
    {
        QVERIFY2(m_site.setFixture(f), qPrintable(m_site.errorString()));
        QVERIFY(m_site.reset());
    }

private slots:
    // Changes into the temporary directory before anything reads or writes the settings file.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir::setCurrent(m_dir.path()));
        Tessaly::InitConstants();
        // A 10 s default time-out for every html object in these cases.
        html::SetDefaultTimeout(10000);
        QVERIFY2(m_site.start(fixture()), qPrintable(m_site.errorString()));
        // Writes the double's address and keys into the settings file, which the site class and
        // Endpoints read.
        QVERIFY2(m_site.writeSiteKeys(Tessaly::SettingFilePath()), qPrintable(m_site.errorString()));
    }

    // ---- against the site double ---------------------------------------

    void sessionQuestions_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::newRow("euc-jp") << QStringLiteral("euc-jp");
        QTest::newRow("shift_jis") << QStringLiteral("shift_jis");
        QTest::newRow("utf-8") << QStringLiteral("utf-8");
    }
    void sessionQuestions()
    {
        // Each encoding must give the same answers once the page is converted.
        QFETCH(QString, encoding);
        useFixture(fixture(encoding));
        htmlYahoo y;
        QVERIFY(y.IsLoggedIn());
        QCOMPARE(y.CurrentUserId(), QStringLiteral("buyer_1"));
        QVERIFY(!y.NeedsPasswordReconfirm());
        // With no re-confirmation page, ConfirmUserId stays empty.
        QCOMPARE(y.ConfirmUserId, QString());

        // The re-confirmation page names the account by its display name.
        QJsonObject f = fixture(encoding);
        QJsonArray accounts = f.value(QStringLiteral("accounts")).toArray();
        QJsonObject acc = accounts.at(0).toObject();
        // The reconfirm flag makes the status page ask for the password again. The display name
        // includes a circled digit, so the Cp932 reading is tested too.
        acc.insert(QStringLiteral("reconfirm"), true);
        acc.insert(QStringLiteral("displayName"), QStringLiteral("山田①商店"));
        accounts[0] = acc;
        f.insert(QStringLiteral("accounts"), accounts);
        useFixture(f);
        htmlYahoo z;
        QCOMPARE(z.CurrentUserId(), QStringLiteral("buyer_1"));
        QVERIFY(z.NeedsPasswordReconfirm());
        QCOMPARE(z.ConfirmUserId, QStringLiteral("山田①商店"));
    }

    void logoutPostsTheFiveFieldsAndEndsTheSession()
    {
        useFixture(fixture());
        htmlYahoo y;
        QCOMPARE(y.CurrentUserId(), QStringLiteral("buyer_1"));
        // Logout returns true on the logged-in session.
        QVERIFY(y.Logout());

        const QJsonArray posts = m_site.posts();
        // Logout is expected to be the only POST since the fixture was set.
        QCOMPARE(posts.size(), 1);
        const QJsonObject post = posts.at(0).toObject();
        QCOMPARE(post.value(QStringLiteral("path")).toString(), QStringLiteral("/config/login"));
        // The five fields joined by "&&". The .done field points back to the double's root.
        QCOMPARE(post.value(QStringLiteral("body")).toString(),
                 QStringLiteral(".lg=jp&&.intl=jp&&logout=1&&.src=www&&.done=") + m_site.baseUrl()
                     + QStringLiteral("/"));

        // After logout the same object reports no user and no session.
        QCOMPARE(y.CurrentUserId(), QString());
        QVERIFY(!y.IsLoggedIn());
        QVERIFY(!y.NeedsPasswordReconfirm());
    }

    void loginFormSetsTheSessionOfThatAccount_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("loggedInAs");
        // Only a matching ID and password gives a session. A wrong password or unknown ID leaves
        // nobody logged in.
        QTest::newRow("right password") << "buyer_2" << "pw2" << "buyer_2";
        QTest::newRow("wrong password") << "buyer_2" << "pw1" << "";
        QTest::newRow("unknown ID") << "nobody" << "pw2" << "";
    }
    void loginFormSetsTheSessionOfThatAccount()
    {
        QFETCH(QString, id);
        QFETCH(QString, password);
        QFETCH(QString, loggedInAs);
        QJsonObject f = fixture();
        // With no session in the fixture, nobody is logged in until the form is posted.
        f.remove(QStringLiteral("session"));
        useFixture(f);

        // What the browser would submit from the login page's form.
        html form;
        form.AddFormField(QStringLiteral("login"), id);
        form.AddFormField(QStringLiteral("passwd"), password);
        // The ".src=www" query is not sent: as the transport test shows, POST goes to the path
        // only.
        form.Post(m_site.baseUrl() + QStringLiteral("/config/login_verify2?.src=www"));

        // A separate site object then sees the login, so the session set by the form post outlives
        // the html object that sent it.
        htmlYahoo y;
        QCOMPARE(y.CurrentUserId(), loggedInAs);
        QCOMPARE(y.IsLoggedIn(), !loggedInAs.isEmpty());
        // Logout runs even for the failed rows. Afterwards no user remains either way.
        y.Logout();
        QCOMPARE(y.CurrentUserId(), QString());
    }

    void endTimeFromTheWebApi_data()
    {
        QTest::addColumn<QJsonValue>("apiEndTime");  // undefined: made from the list's end time
        QTest::addColumn<QString>("appId");
        QTest::addColumn<QString>("auctionId");
        QTest::addColumn<QString>("expected");
        // Undefined marks rows where the double builds the API end time from the list's end time.
        const QJsonValue fromList(QJsonValue::Undefined);
        // The right ID is the one writeSiteKeys put into the settings file.
        const QString rightId = IniFile().ReadString(QStringLiteral("Site"), QStringLiteral("AppId"), QString());
        QTest::newRow("padded fields") << fromList << rightId << "b500" << "05月01日 09時05分";
        // Blanks between the fields are dropped, and two-digit fields stay as they are.
        QTest::newRow("two-digit fields")
            << QJsonValue(QStringLiteral("12月 25日 23時 59分")) << rightId << "b500" << "12月25日 23時59分";
        // Null makes the double's answer carry no endtime element, so the result is empty.
        QTest::newRow("no endtime element") << QJsonValue(QJsonValue::Null) << rightId << "b500" << "";
        QTest::newRow("wrong application ID") << fromList << "not-our-id" << "b500" << "";
        QTest::newRow("unknown auction") << fromList << rightId << "b999" << "";
    }
    void endTimeFromTheWebApi()
    {
        QFETCH(QJsonValue, apiEndTime);
        QFETCH(QString, appId);
        QFETCH(QString, auctionId);
        QFETCH(QString, expected);
        QJsonObject f = fixture();
        QJsonArray accounts = f.value(QStringLiteral("accounts")).toArray();
        QJsonObject acc = accounts.at(0).toObject();
        QJsonArray won = acc.value(QStringLiteral("won")).toArray();
        QJsonObject a = won.at(0).toObject();
        // Only rows with an explicit API end time change the won entry.
        if (!apiEndTime.isUndefined())
            a.insert(QStringLiteral("apiEndTime"), apiEndTime);
        won[0] = a;
        acc.insert(QStringLiteral("won"), won);
        accounts[0] = acc;
        f.insert(QStringLiteral("accounts"), accounts);
        useFixture(f);

        IniFile ini;
        // The AppId is saved so the row's value can be written in and then undone.
        const QString saved = ini.ReadString(QStringLiteral("Site"), QStringLiteral("AppId"), QString());
        if (!appId.isEmpty())
            ini.WriteString(QStringLiteral("Site"), QStringLiteral("AppId"), appId);
        htmlYahoo y;
        const QString got = y.EndTimeOf(auctionId);
        // If there was no key before, it is deleted rather than left behind holding an empty
        // string.
        if (saved.isEmpty())
            ini.DeleteKey(QStringLiteral("Site"), QStringLiteral("AppId"));
        else
            ini.WriteString(QStringLiteral("Site"), QStringLiteral("AppId"), saved);
        QCOMPARE(got, expected);
    }

    void unreachableSiteAnswersNothing()
    {
        // A port nobody listens on.
        const QString ini = Tessaly::SettingFilePath();
        // A backup of the settings file, removed first because QFile::copy will not overwrite.
        const QString saved = QDir(m_dir.path()).filePath(QStringLiteral("saved.ini"));
        QFile::remove(saved);
        QVERIFY(QFile::copy(ini, saved));
        // Started only to write real keys, then stopped, so the file points at a port nobody
        // listens on.
        SiteDouble closed;
        QVERIFY(closed.start(fixture()));
        QVERIFY(closed.writeSiteKeys(ini));
        closed.stop();

        htmlYahoo y;
        QVERIFY(!y.IsLoggedIn());
        QCOMPARE(y.CurrentUserId(), QString());
        QVERIFY(!y.NeedsPasswordReconfirm());
        QCOMPARE(y.EndTimeOf(QStringLiteral("b500")), QString());
        // Logout still returns true when the site cannot be reached.
        QVERIFY(y.Logout());

        // The original file comes back by rename, which needs the target gone first.
        QVERIFY(QFile::remove(ini));
        QVERIFY(QFile::rename(saved, ini));
    }

    // ---- the page rules on hand-made pages -------------------------------

    void userIdOfStatusPage_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("expected");
        // The ID sits between the greeting and "さん", with blanks trimmed on both sides. With no
        // "さん", it runs to the end of the page.
        QTest::newRow("two blanks before, one after") << "<p>こんにちは、  buyer_9 さん</p>" << "buyer_9";
        QTest::newRow("ID at the end of the page") << "<p>こんにちは、buyer_9" << "buyer_9";
        QTest::newRow("Japanese ID") << "こんにちは、 山田 さん" << "山田";
        QTest::newRow("no greeting") << "<p>ようこそ buyer_9 さん</p>" << "";
        // A greeting with nothing after it gives an empty ID.
        QTest::newRow("greeting at the very end") << "こんにちは、" << "";
    }
    void userIdOfStatusPage()
    {
        QFETCH(QString, page);
        QFETCH(QString, expected);
        // The pages are fed in as Cp932 bytes, the form these rules read.
        QCOMPARE(htmlYahoo::UserIdOfStatusPage(sjis(page)), expected);
    }

    void statusPageAsksPassword_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<QString>("confirmId");
        // Both markers a password page needs: the heading text and the "複数の" line.
        const QString head = QStringLiteral("<h2>パスワードの再確認</h2>\n<p>複数の方で共用しているパソコンでは</p>\n");
        // The ID is taken from the first strong line that comes before the last "さんではない".
        QTest::newRow("ID in strong tags")
            << head + "<p>ID：<strong>yamada_taro</strong></p>\n<a>yamada_taroさんではない場合</a>\n" << true
            << "yamada_taro";
        QTest::newRow("first strong line wins")
            << head + "<strong>first</strong>\n<strong>second</strong>\nさんではない\n" << true << "first";
        QTest::newRow("strong only after the last さんではない")
            << head + "さんではない\n<strong>late</strong>\n" << true << "";
        // Missing either "さんではない" or "複数の" means the page is not a password page.
        QTest::newRow("no さんではない") << head + "<strong>x</strong>\n" << false << "";
        QTest::newRow("no 複数の")
            << "パスワードの再確認\n<strong>x</strong>\nさんではない\n" << false << "";
        // When the page does not ask, the ID argument is left untouched, so "keep" remains.
        QTest::newRow("ordinary status page") << "<p>こんにちは、 buyer さん</p>\n" << false << "keep";
    }
    void statusPageAsksPassword()
    {
        QFETCH(QString, page);
        QFETCH(bool, asks);
        QFETCH(QString, confirmId);
        // "keep" shows whether the function wrote to the ID.
        QString id = QStringLiteral("keep");
        QCOMPARE(htmlYahoo::StatusPageAsksPassword(sjis(page), &id), asks);
        QCOMPARE(id, confirmId);
    }

    void endTimeOfApiAnswer_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        // Blanks are dropped and each field is padded to two digits: 5, 1, 9, 5 become 05月01日
        // 09時05分.
        QTest::newRow("one-digit month, padded day and hour, one-digit minute")
            << "<Result><endtime>5月  1日  9時 5分</endtime></Result>" << "05月01日 09時05分";
        QTest::newRow("all two digits") << "<endtime>12月 31日 23時 59分</endtime>" << "12月31日 23時59分";
        QTest::newRow("two-digit month, one-digit minute") << "<endtime>10月 10日 10時 1分</endtime>"
                                                           << "10月10日 10時01分";
        QTest::newRow("no element") << "<Result><Title>x</Title></Result>" << "";
        // A closing tag before the opening one, an ISO date or an empty element all give an empty
        // result.
        QTest::newRow("closing before opening") << "</endtime><endtime>5月  1日  9時 5分" << "";
        QTest::newRow("another date form") << "<endtime>2026-05-01T09:05:00+09:00</endtime>" << "";
        QTest::newRow("empty element") << "<endtime></endtime>" << "";
    }
    void endTimeOfApiAnswer()
    {
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        QCOMPARE(htmlYahoo::EndTimeOfApiAnswer(sjis(answer)), expected);
    }

    void loginPageSaysLoggedIn()
    {
        // An empty page, a page asking to log in, and a page saying the user is logged in.
        QVERIFY(!htmlYahoo::LoginPageSaysLoggedIn(QByteArray()));
        QVERIFY(!htmlYahoo::LoginPageSaysLoggedIn(sjis(QStringLiteral("<p>ログインしてください</p>"))));
        QVERIFY(htmlYahoo::LoginPageSaysLoggedIn(sjis(QStringLiteral("<p>buyer でログイン中です。</p>"))));
    }

    // ---- the double's pages, as far as the scanners depend on them --------

    void wonListAndItemPagesCarryTheMarkers()
    {
        // 51 won auctions: the list shows 50 per page, so page 2 holds only b1050.
        QJsonArray won;
        for (int i = 0; i < 51; ++i) {
            QJsonObject a;
            a.insert(QStringLiteral("aid"), QStringLiteral("b%1").arg(1000 + i));
            a.insert(QStringLiteral("title"), QStringLiteral("品物 %1").arg(i));
            a.insert(QStringLiteral("price"), QStringLiteral("1,000"));
            a.insert(QStringLiteral("endTime"), QStringLiteral("1月2日 3時4分"));
            a.insert(QStringLiteral("seller"), QStringLiteral("s%1").arg(i));
            won.append(a);
        }
        QJsonObject f = fixture();
        QJsonArray accounts = f.value(QStringLiteral("accounts")).toArray();
        QJsonObject acc = accounts.at(0).toObject();
        acc.insert(QStringLiteral("won"), won);
        accounts[0] = acc;
        f.insert(QStringLiteral("accounts"), accounts);
        useFixture(f);

        // A fresh html object per fetch, converted to Shift_JIS, the form the scanners read.
        auto fetch = [](const QString &url) {
            html h;
            h.Get(url);
            h.ToShiftJis();
            return h.PageText();
        };
        const QByteArray page1 = fetch(Endpoints::WonListUrl(1));
        const QByteArray page2 = fetch(Endpoints::WonListUrl(2));
        // The order of markers checked: delimiter, then the "51件中" total line, then the first
        // LISTING.
        const int delimiter = page1.indexOf("<!-- DELIMITER START -->");
        const int totalLine = page1.indexOf(sjis(QStringLiteral("51件中")));
        QVERIFY(delimiter >= 0 && totalLine > delimiter);
        QVERIFY(page1.indexOf("LISTING", delimiter) > totalLine);
        QCOMPARE(page1.count("checkbox"), 50);
        QCOMPARE(page2.count("checkbox"), 1);
        // A later page is read from its first list marker on.
        QVERIFY(page2.indexOf("LISTING") < page2.indexOf("checkbox"));
        // The last LISTING comes after the last openuser, so the final row is closed by a marker.
        QVERIFY(page2.lastIndexOf("LISTING") > page2.lastIndexOf("openuser"));
        // Starts 40 bytes before the checkbox, to take in the start of the row.
        const QByteArray row = page2.mid(page2.indexOf("checkbox") - 40);
        // b1050 = 1000 + 50, the 51st auction.
        QVERIFY(row.contains("value=\"b1050\"></td>\n"));
        QVERIFY(row.contains(sjis(QStringLiteral("<td><b>1,000 円</b></td>\n"))));
        QVERIFY(row.contains(sjis(QStringLiteral(">1月2日 3時4分</td>\n"))));

        const QByteArray item = fetch(Endpoints::ItemPageUrl(QStringLiteral("b1003")));
        // Each marker must appear at or after the one before it. "decBg01 decBg05" must appear
        // three times, in the positions listed.
        int at = 0;
        for (const char *marker : {"TITLEBAR", "auction:Title", "SELLERINFORMATION", "LISTTABLE",
                                   "decBg01 decBg05", "/show/contact", "decBg01 decBg05",
                                   "decBg01 decBg05", "/LISTTABLE", "/SELLERINFORMATION"}) {
            const int next = item.indexOf(marker, at);
            QVERIFY2(next >= at, marker);
            at = next + 1;
        }
        QVERIFY(item.contains(sjis(QStringLiteral(">1,000 円</td>"))));

        // An empty won list gives the "none won" message.
        acc.insert(QStringLiteral("won"), QJsonArray());
        accounts[0] = acc;
        f.insert(QStringLiteral("accounts"), accounts);
        useFixture(f);
        QVERIFY(fetch(Endpoints::WonListUrl(1)).contains(sjis(QStringLiteral("落札したオークションはありません"))));
    }

    // ---- endpoints -------------------------------------------------------

    void editHost_data()
    {
        QTest::addColumn<QString>("prefix");  // empty: the built-in one
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("itemUrl");
        QTest::addColumn<QString>("expected");
        // The number after "page" in the host carries over to the edit host, for example page3
        // becomes edit3. A host with no number gives a host with no number.
        QTest::newRow("numbered host") << "" << "" << "http://page3.auctions.yahoo.co.jp/jp/auction/b1"
                                       << "http://edit3.auctions.yahoo.co.jp";
        QTest::newRow("two-digit number") << "" << "" << "http://page12.auctions.yahoo.co.jp/jp/auction/b1"
                                          << "http://edit12.auctions.yahoo.co.jp";
        QTest::newRow("host without number") << "" << "" << "http://page.auctions.yahoo.co.jp/jp/auction/b1"
                                             << "http://edit.auctions.yahoo.co.jp";
        // "page" found only in the path does not count; the built-in edit host is used.
        QTest::newRow("no page part, page in the path")
            << "" << "" << "http://127.0.0.1:8080/jp/auction/page3.x" << "http://edit.auctions.yahoo.co.jp";
        // With both settings present, the number goes between the prefix and the suffix.
        QTest::newRow("settings") << "http://edit-" << ".example.test" << "http://page7.auctions.yahoo.co.jp/x"
                                  << "http://edit-7.example.test";
    }
    void editHost()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        QFETCH(QString, itemUrl);
        QFETCH(QString, expected);
        IniFile ini;
        const QString savedPrefix = ini.ReadString(QStringLiteral("Site"), QStringLiteral("EditHostPrefix"), QString());
        const QString savedSuffix = ini.ReadString(QStringLiteral("Site"), QStringLiteral("EditHostSuffix"), QString());
        // Both keys are deleted first, so empty rows use the built-in rule.
        ini.DeleteKey(QStringLiteral("Site"), QStringLiteral("EditHostPrefix"));
        ini.DeleteKey(QStringLiteral("Site"), QStringLiteral("EditHostSuffix"));
        if (!prefix.isEmpty()) {
            ini.WriteString(QStringLiteral("Site"), QStringLiteral("EditHostPrefix"), prefix);
            ini.WriteString(QStringLiteral("Site"), QStringLiteral("EditHostSuffix"), suffix);
        }
        const QString got = Endpoints::EditHost(itemUrl);
        // The saved values are written back before the compare can return.
        ini.WriteString(QStringLiteral("Site"), QStringLiteral("EditHostPrefix"), savedPrefix);
        ini.WriteString(QStringLiteral("Site"), QStringLiteral("EditHostSuffix"), savedSuffix);
        QCOMPARE(got, expected);
    }

    void endpointsFollowTheSettingsFileAtOnce()
    {
        IniFile ini;
        const QString saved = ini.ReadString(QStringLiteral("Site"), QStringLiteral("ItemUrl"), QString());
        // Each call reads the file again, so a new ItemUrl shows at once and deleting it brings
        // back the built-in host.
        ini.WriteString(QStringLiteral("Site"), QStringLiteral("ItemUrl"), QStringLiteral("http://example.test:81"));
        QCOMPARE(Endpoints::ItemPageUrl(QStringLiteral("b1")), QStringLiteral("http://example.test:81/jp/auction/b1"));
        ini.DeleteKey(QStringLiteral("Site"), QStringLiteral("ItemUrl"));
        QCOMPARE(Endpoints::ItemPageUrl(QStringLiteral("b1")),
                 QStringLiteral("http://page.auctions.yahoo.co.jp/jp/auction/b1"));
        // ItemUrl is restored before the FeedbackUrl check.
        ini.WriteString(QStringLiteral("Site"), QStringLiteral("ItemUrl"), saved);
        // The feedback URL is built on the item URL's host, with its query fields joined by "&&"
        // and "nr=1" added.
        QCOMPARE(Endpoints::FeedbackUrl(m_site.baseUrl() + QStringLiteral("/jp/auction/b1"),
                                        QStringLiteral("seller"), QStringLiteral("b1")),
                 m_site.baseUrl() + QStringLiteral("/jp/config/leavefeedback?t=seller&&aID=b1&&nr=1"));
        // The AppId is expected to be 68 characters long.
        QCOMPARE(Endpoints::AppId().size(), 68);
    }
};

QTEST_GUILESS_MAIN(TestHtmlYahoo)
#include "tst_htmlyahoo.moc"
