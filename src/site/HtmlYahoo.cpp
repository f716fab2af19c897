#include "site/HtmlYahoo.h"

#include "core/Cp932.h"
#include "site/Endpoints.h"
#include "site/Html.h"

#include <QList>

namespace {

QByteArray sjis(const char *utf8)
{
    return Cp932::fromUnicode(QString::fromUtf8(utf8));
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "MM月DD日 hh時mm分": the 17 bytes every stored end time has.
bool isYearlessEndTime(const QByteArray &t)
{
    static const QByteArray month = sjis("月"), day = sjis("日"), hour = sjis("時"),
                            minute = sjis("分");
    return t.size() == 17 && isDigit(t[0]) && isDigit(t[1]) && t.mid(2, 2) == month
        && isDigit(t[4]) && isDigit(t[5]) && t.mid(6, 2) == day && t[8] == ' '
        && isDigit(t[9]) && isDigit(t[10]) && t.mid(11, 2) == hour && isDigit(t[13])
        && isDigit(t[14]) && t.mid(15, 2) == minute;
}

} // namespace

htmlYahoo::htmlYahoo() = default;

htmlYahoo::~htmlYahoo() = default;

bool htmlYahoo::Logout()
{
    html page;
    page.AddFormField(QStringLiteral(".lg"), QStringLiteral("jp"));
    page.AddFormField(QStringLiteral(".intl"), QStringLiteral("jp"));
    page.AddFormField(QStringLiteral("logout"), QStringLiteral("1"));
    page.AddFormField(QStringLiteral(".src"), QStringLiteral("www"));
    page.AddFormField(QStringLiteral(".done"), Endpoints::PortalTopUrl());
    page.Post(Endpoints::LogoutUrl());
    return true;
}

bool htmlYahoo::IsLoggedIn()
{
    html page;
    page.Get(Endpoints::LoginFormUrl());
    page.ToShiftJis();
    return LoginPageSaysLoggedIn(page.PageText());
}

bool htmlYahoo::NeedsPasswordReconfirm()
{
    html page;
    page.Get(Endpoints::StatusPageUrl());
    page.ToShiftJis();
    return StatusPageAsksPassword(page.PageText(), &ConfirmUserId);
}

QString htmlYahoo::CurrentUserId()
{
    html page;
    page.Get(Endpoints::StatusPageUrl());
    page.ToShiftJis();
    return UserIdOfStatusPage(page.PageText());
}

QString htmlYahoo::EndTimeOf(const QString &auctionId)
{
    html page;
    page.Get(Endpoints::ApiAuctionItemUrl(auctionId));
    // The API answers in UTF-8; it goes to CP932 directly, not through the
    // page converter.
    return EndTimeOfApiAnswer(Cp932::fromUnicode(QString::fromUtf8(page.PageText())));
}

bool htmlYahoo::LoginPageSaysLoggedIn(const QByteArray &page)
{
    // An empty page means the login server was not reached: nobody can be
    // known to be logged in then.
    if (page.isEmpty())
        return false;
    static const QByteArray pleaseLogIn = sjis("ログインしてください");
    return !page.contains(pleaseLogIn);
}

bool htmlYahoo::StatusPageAsksPassword(const QByteArray &page, QString *confirmUserId)
{
    static const QByteArray reconfirm = sjis("パスワードの再確認");
    static const QByteArray shared = sjis("複数の");
    static const QByteArray notYou = sjis("さんではない");

    if (!page.contains(reconfirm))
        return false;
    const int from = page.indexOf(shared);
    const int to = page.lastIndexOf(notYou);
    if (from < 0 || to < 0) {
        confirmUserId->clear();
        return false;
    }

    // The ID stands between <strong> and </strong> on the first line of the
    // notice that has the tag.
    const QByteArray notice = to > from ? page.mid(from, to - from) : QByteArray();
    QByteArray id;
    for (const QByteArray &line : notice.split('\n')) {
        const int open = line.indexOf("strong");
        if (open < 0)
            continue;
        const int start = open + 7;
        const int end = line.indexOf("/strong") - 1;
        if (end > start)
            id = line.mid(start, end - start);
        break;
    }
    *confirmUserId = Cp932::toUnicode(id);
    return true;
}

QString htmlYahoo::UserIdOfStatusPage(const QByteArray &page)
{
    static const QByteArray greeting = sjis("こんにちは、");
    const int at = page.indexOf(greeting);
    if (at < 0)
        return QString();
    int start = at + int(greeting.size());
    while (start < page.size() && page.at(start) == ' ')
        ++start;
    int end = page.indexOf(' ', start);
    if (end < 0)
        end = int(page.size());
    return Cp932::toUnicode(page.mid(start, end - start));
}

QString htmlYahoo::EndTimeOfApiAnswer(const QByteArray &answer)
{
    const int open = answer.indexOf("<endtime>");
    const int close = answer.indexOf("</endtime>");
    if (open < 0 || close < 0 || close <= open)
        return QString();
    QByteArray t = answer.mid(open + 9, close - open - 9);

    // Expected: month in one or two digits, "月 ", day padded with a blank to
    // two places, "日 ", hour likewise, "時 ", minute in one or two digits, "分".
    static const QByteArray month = sjis("月");
    if (t.mid(2, 2) != month)
        t.prepend('0');
    if (t.size() > 5 && t[5] == ' ')
        t[5] = '0';
    if (t.size() > 10 && t[10] == ' ')
        t[10] = '0';
    if (t.size() == 18)
        t.insert(15, '0');
    const QByteArray result = t.mid(0, 4) + t.mid(5, 9) + t.mid(15, 4);

    // Anything else than that form would be stored as a broken end time.
    if (!isYearlessEndTime(result))
        return QString();
    return Cp932::toUnicode(result);
}
