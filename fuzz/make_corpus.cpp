// Writes the seed corpus of every fuzz target into <folder>/<target>/: the site
// double's pages, played from the demo fixture in each encoding the double
// speaks, as they arrive (for the converter) and converted to CP932 as the
// program converts them (for the page readers); and a few settings files,
// version files and CSV texts.
//   make_fuzz_corpus <folder>
#include "AuctionSite.h"
#include "NaviBoard.h"
#include "PostingForms.h"
#include "UpdateFolder.h"
#include "core/Cp932.h"
#include "site/JapaneseText.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using sitedouble::AuctionSite;
using sitedouble::HttpRequest;
using sitedouble::HttpResponse;

namespace {

QString g_root;

void write(const QString &target, const QByteArray &bytes)
{
    QDir().mkpath(g_root + QLatin1Char('/') + target);
    // Named by content, like the corpus libFuzzer keeps.
    const QString name = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    QFile f(g_root + QLatin1Char('/') + target + QLatin1Char('/') + name);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

HttpResponse get(AuctionSite &site, const QByteArray &target)
{
    HttpRequest req;
    req.method = "GET";
    req.target = target;
    const int q = target.indexOf('?');
    req.hasQuery = q >= 0;
    req.path = q < 0 ? target : target.left(q);
    req.query = q < 0 ? QByteArray() : target.mid(q + 1);
    req.headers.append(qMakePair(QByteArray("Host"), QByteArray("127.0.0.1:8080")));
    return site.handle(req);
}

// The page as the readers get it.
QByteArray converted(const HttpResponse &res)
{
    return JapaneseText::toCp932(res.body, res.contentType);
}

QJsonObject demoFixture()
{
    QFile f(QStringLiteral(TESSALY_DEMO_FIXTURE));
    if (!f.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(f.readAll()).object();
}

// A copy of the fixture with the first account's flag set.
QJsonObject withAccountFlag(QJsonObject fixture, const QString &key, const QJsonValue &value)
{
    QJsonArray accounts = fixture.value(QStringLiteral("accounts")).toArray();
    QJsonObject first = accounts.at(0).toObject();
    first.insert(key, value);
    accounts.replace(0, first);
    fixture.insert(QStringLiteral("accounts"), accounts);
    return fixture;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_corpus <folder>\n");
        return 2;
    }
    g_root = QString::fromLocal8Bit(argv[1]);
    QJsonObject demo = demoFixture();
    if (demo.isEmpty()) {
        std::fprintf(stderr, "cannot read the demo fixture\n");
        return 1;
    }
    demo.insert(QStringLiteral("session"), QStringLiteral("demo_buyer"));
    const QJsonArray won = demo.value(QStringLiteral("accounts")).toArray().at(0).toObject()
                               .value(QStringLiteral("won")).toArray();
    QList<QByteArray> withWinners, withNavi;
    for (const QJsonValue &v : won) {
        const QJsonObject a = v.toObject();
        if (a.contains(QStringLiteral("winners")) && withWinners.size() < 6)
            withWinners << a.value(QStringLiteral("aid")).toString().toLatin1();
        if (a.contains(QStringLiteral("navi")) && withNavi.size() < 6)
            withNavi << a.value(QStringLiteral("aid")).toString().toLatin1();
    }
    const QByteArray plainAid = won.at(0).toObject().value(QStringLiteral("aid")).toString().toLatin1();

    for (const char *encoding : {"euc-jp", "shift_jis", "utf-8"}) {
        AuctionSite site;
        QJsonObject fixture = demo;
        fixture.insert(QStringLiteral("encoding"), QLatin1String(encoding));
        QString error;
        if (!site.setFixture(fixture, &error)) {
            std::fprintf(stderr, "fixture refused: %s\n", qPrintable(error));
            return 1;
        }
        const bool cp932Seeds = qstrcmp(encoding, "euc-jp") == 0;
        auto raw = [&](const HttpResponse &res) {
            write(QStringLiteral("japanesetext"), res.body);
            return res;
        };

        // Won list: its pages one after another, and the first alone.
        QByteArray allPages;
        for (int page = 1; page <= 6; ++page) {
            const HttpResponse res = raw(get(site, "/jp/show/mystatus?alocale=0jp&select=won&apg=" + QByteArray::number(page)));
            if (page > 1)
                allPages += '\0';
            allPages += converted(res);
            if (cp932Seeds && page == 1)
                write(QStringLiteral("wonlist"), converted(res));
        }
        if (cp932Seeds)
            write(QStringLiteral("wonlist"), allPages);

        // Site questions: the login page, the status page, the web API.
        for (const QByteArray &target : {QByteArray("/config/login?.src=auc"), QByteArray("/jp/show/mystatus")}) {
            const HttpResponse res = raw(get(site, target));
            if (cp932Seeds)
                write(QStringLiteral("sitechecks"), converted(res));
        }
        const HttpResponse api = get(site, "/AuctionWebService/V1/AuctionItem?appid="
                                               + AuctionSite::defaultAppId().toLatin1() + "&auctionID=" + plainAid);
        if (cp932Seeds)
            write(QStringLiteral("sitechecks"), Cp932::fromUnicode(QString::fromUtf8(api.body)));

        // Item pages with and without winners tables.
        for (const QByteArray &aid : withWinners + QList<QByteArray>{plainAid, "no_such_auction"}) {
            const HttpResponse res = raw(get(site, "/jp/auction/" + aid));
            if (cp932Seeds)
                write(QStringLiteral("itempage"), converted(res));
        }

        // Navi: the contact page, then its message pages.
        for (const QByteArray &aid : withNavi) {
            QByteArray pages = converted(raw(get(site, "/jp/show/contact?aID=" + aid)));
            for (int no = 3; no >= 1; --no)
                pages += '\0' + converted(raw(get(site, "/show/contact_detail?aID=" + aid + "&no=" + QByteArray::number(no))));
            if (cp932Seeds)
                write(QStringLiteral("navipages"), pages);
        }

        if (cp932Seeds) {
            // The password asked again, a list without won auctions, the
            // procedure error of a message page.
            AuctionSite other;
            QJsonObject reconfirm = withAccountFlag(demo, QStringLiteral("reconfirm"), true);
            other.setFixture(reconfirm, &error);
            write(QStringLiteral("sitechecks"), converted(get(other, "/jp/show/mystatus")));
            other.setFixture(withAccountFlag(demo, QStringLiteral("won"), QJsonArray()), &error);
            write(QStringLiteral("wonlist"), converted(get(other, "/jp/show/mystatus?alocale=0jp&select=won&apg=1")));
            write(QStringLiteral("navipages"), converted(get(site, "/show/contact_detail?aID=none&no=1")));
        }
    }

    // The posting pages read back: the feedback confirmation for each rating
    // (and one showing another), the result pages, an error page.
    {
        sitedouble::PostingForms forms;
        sitedouble::NaviBoard board;
        const QJsonObject plain;
        const QJsonObject shows{{QStringLiteral("feedbackConfirmShows"), QStringLiteral("悪い")}};
        for (int rating = 1; rating <= 5; ++rating) {
            const sitedouble::PostingForms::Fields fields = {
                {QStringLiteral("t"), QStringLiteral("seller_a")}, {QStringLiteral("aID"), QStringLiteral("a1")},
                {QStringLiteral("rating"), QString::number(rating)}, {QStringLiteral("comment"), QStringLiteral("ありがとうございました。\n")}};
            write(QStringLiteral("postingpages"), forms.feedbackConfirm(rating == 3 ? shows : plain, fields).body.toUtf8());
            if (rating == 5)
                write(QStringLiteral("postingpages"), forms.feedbackSubmit(plain, fields, QStringLiteral("buyer")).body.toUtf8());
        }
        const sitedouble::PostingForms::Fields navi = {{QStringLiteral("aID"), QStringLiteral("a1")},
                                                       {QStringLiteral("subject"), QStringLiteral("1")},
                                                       {QStringLiteral("body"), QStringLiteral("お支払いしました。")}};
        write(QStringLiteral("postingpages"), forms.naviSubmit(plain, navi, QStringLiteral("buyer"), board).body.toUtf8());
        write(QStringLiteral("postingpages"), forms.feedbackConfirm(plain, {}).body.toUtf8());
    }

    // version.txt as the update folder announces it.
    for (const char *switches : {"", "newer", "newer,newerDatabase,withoutAsking", "noChecksum", "wrongChecksum"}) {
        QJsonObject fixture;
        if (*switches)
            fixture.insert(QStringLiteral("update"), sitedouble::updateSwitches(QString::fromLatin1(switches)));
        write(QStringLiteral("versionfile"), sitedouble::versionText(fixture).body);
    }

    // Settings files: CP932, CR LF, the program's own sections and a few
    // odd lines a hand edit leaves behind.
    write(QStringLiteral("settingsfile"),
          Cp932::fromUnicode(QStringLiteral("[Setting]\r\nFontSize=9\r\nFlagSetValue=●\r\nLoginAutoLogin=1\r\n"
                                            "\r\n[SettingGetDisplayInfo]\r\nExistsSection=1\r\nNameItem0=\"氏名：\"\r\n"
                                            "MailItem0=\"メール：\"\r\n\r\n[Main]\r\nLeft=100\r\nTop=0x64\r\n"
                                            "WindowState=2\r\n\r\n[Version]\r\nMdbVersion=1.00\r\n")));
    write(QStringLiteral("settingsfile"),
          QByteArray("\xEF\xBB\xBF") + Cp932::fromUnicode(QStringLiteral("; comment\n[ Site ]\nItemUrl = http://127.0.0.1:8080 \n"
                                            "[site]\nItemUrl=second\n=no key\n[broken\nKey\n[IconRegist]\n"
                                            "bidIconLabel0=赤\nbidIconPath0=\\APP\\icons\\red.png\n")));

    // CSV fields (U+0001 between fields).
    for (const char *text : {"b1000\x01万年筆 ペン先14K\x01" "12,500\x01", "\"quoted\"\x01line\r\nbreak\x01 \x01tab\there",
                             "a,b\x01\x01,\x01\"\""}) {
        write(QStringLiteral("csv"), QByteArray(text));
    }
    return 0;
}
