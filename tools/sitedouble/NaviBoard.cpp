/*
 * Keeps a list of trade-navi messages for each auction, in a hash keyed by auction ID, and turns
 * those lists into HTML page bodies. load rebuilds every list from the fixture: first the "won"
 * auctions of each account, then the top-level "auctions". Message fields that are absent get
 * defaults, including a date derived from the auction's end time. append adds messages posted
 * while the double runs. contactPage lists a board newest first, with links built by detailPath.
 * messagePage shows one message by its number, or the procedure error page when the message or its
 * auction is flagged.
 */
#include "NaviBoard.h"

#include <QDateTime>
#include <QRegularExpression>

namespace sitedouble {

namespace {

// Returns the value under key only when it is a JSON string. A missing key, a number or null all
// give def, so "aid": 5 reads as empty.
QString str(const QJsonObject &o, const char *key, const QString &def = QString())
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : def;
}

// Default subjects for fixture messages that have none: the first of the form's four subjects for
// messages the buyer sent, the last for messages received.
const char16_t *const SentSubject = u"送付先住所、支払い、発送などについて";
const char16_t *const ReceivedSubject = u"その他";

// Only the minute is zero-padded. For example, 5 December at 10:03 gives "12月5日 10時03分", while the
// month, day and hour stay unpadded.
QString siteDate(const QDateTime &t)
{
    return QStringLiteral("%1月%2日 %3時%4分")
        .arg(t.date().month())
        .arg(t.date().day())
        .arg(t.time().hour())
        .arg(t.time().minute(), 2, 10, QLatin1Char('0'));
}

// A made-up posting time: some hours after the auction's end per message.
QString madeUpDate(const QJsonObject &auction, int number)
{
    // Static, so the pattern compiles once. It allows spaces around each unit, so "12 月 5 日 10 時
    // 23 分" also matches.
    static const QRegularExpression re(QStringLiteral("(\\d+)\\s*月\\s*(\\d+)\\s*日\\s*(\\d+)\\s*時\\s*(\\d+)\\s*分"));
    const QRegularExpressionMatch m = re.match(str(auction, "endTime"));
    // Fallback used when endTime is missing, does not match, or names an impossible day: 1 January
    // of the current year at 09:00.
    QDateTime t(QDate(QDate::currentDate().year(), 1, 1), QTime(9, 0));
    if (m.hasMatch()) {
        // The year is always the current one, since the text carries none. A month of 13 or 30
        // February makes d invalid, which keeps the fallback.
        const QDate d(QDate::currentDate().year(), m.captured(1).toInt(), m.captured(2).toInt());
        // Hour and minute are reduced modulo 24 and 60, so an out-of-range value still gives a
        // valid time rather than an invalid QDateTime.
        if (d.isValid())
            t = QDateTime(d, QTime(m.captured(3).toInt() % 24, m.captured(4).toInt() % 60));
    }
    // Adds 5 hours per message number plus 10 minutes times (number mod 7). Message 3 lands 15h30m
    // after the end and message 8 lands 40h10m after, so a higher number always gets a later date.
    return siteDate(t.addSecs(qint64(number) * 5 * 3600 + qint64(number % 7) * 600));
}

QString withBreaks(QString text)
{
    // CRLF is collapsed first so that a Windows line end yields one <br>, not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return text;
}

QString detailPath(const QString &aid, int number, const QString &buyer)
{
    // The number is followed by "&": readers take it up to there.
    return QStringLiteral("/show/contact_detail?aID=") + aid + QStringLiteral("&no=") + QString::number(number)
        + QStringLiteral("&bid=") + buyer;
}

// Masthead and breadcrumb shared by every page. The title is inserted as given, after the last
// crumb.
QString header(const QString &title)
{
    return QStringLiteral("<div id=\"yjMasthead\">\n<a href=\"/\"><img src=\"/img/logo.gif\" alt=\"Yahoo!オークション\" width=\"197\" height=\"30\"></a>\n"
                          "<ul class=\"links\"><li><a href=\"/jp/show/mystatus\">マイ・オークション</a></li><li><a href=\"/config/login?\">ヘルプ</a></li></ul>\n"
                          "</div>\n<div id=\"crumbs\"><a href=\"/\">オークション</a> &gt; <a href=\"/jp/show/mystatus\">マイ・オークション</a> &gt; ")
        + title + QStringLiteral("</div>\n");
}

QString footer()
{
    return QStringLiteral("<div id=\"footer\">\n<p class=\"copy\">Copyright (C) 2026 Yahoo Japan Corporation. All Rights Reserved.</p>\n</div>\n");
}

} // namespace

// Accounts are read first, so their won auctions take the account's id as buyer. A top-level
// auction with the same aid then replaces that board, because loadAuction clears it. Top-level
// auctions use their own "buyer", else the fixture's "session".
void NaviBoard::load(const QJsonObject &fixture)
{
    // Clearing first drops messages appended since the last load, so each load returns the boards
    // to the fixture's state.
    m_boards.clear();
    for (const QJsonValue &acc : fixture.value(QStringLiteral("accounts")).toArray()) {
        const QString buyer = acc.toObject().value(QStringLiteral("id")).toString();
        for (const QJsonValue &a : acc.toObject().value(QStringLiteral("won")).toArray())
            loadAuction(a.toObject(), buyer);
    }
    for (const QJsonValue &a : fixture.value(QStringLiteral("auctions")).toArray())
        loadAuction(a.toObject(), str(a.toObject(), "buyer", str(fixture, "session")));
}

void NaviBoard::loadAuction(const QJsonObject &auction, const QString &buyer)
{
    // Auctions without a string aid get no board at all.
    const QString aid = str(auction, "aid");
    if (aid.isEmpty())
        return;
    // operator[] creates the board if it is absent. Clearing it means that when an aid appears
    // twice, only the later auction's messages remain.
    QList<NaviMessage> &board = m_boards[aid];
    board.clear();
    int number = 0;
    for (const QJsonValue &v : auction.value(QStringLiteral("navi")).toArray()) {
        const QJsonObject o = v.toObject();
        NaviMessage m;
        // An explicit "no" wins; otherwise the number is one past the previous message's. Entries
        // with no 1, none, no 7, none get 1, 2, 7, 8. A "no" that is not a number also falls back
        // to the default.
        number = o.value(QStringLiteral("no")).toInt(number + 1);
        m.number = number;
        // "sent" marks a message from the buyer. It picks the default writer (buyer versus seller)
        // and the default subject.
        const bool sent = o.value(QStringLiteral("sent")).toBool();
        m.writer = str(o, "writer", sent ? buyer : str(auction, "seller"));
        m.subject = str(o, "subject", QString::fromUtf16(sent ? SentSubject : ReceivedSubject));
        // Fixture bodies are not HTML-escaped, unlike appended ones, so they can carry markup;
        // only their line ends become <br>.
        m.bodyHtml = withBreaks(str(o, "body"));
        // The made-up date is computed from this message's resolved number, so fixture dates rise
        // with the numbers.
        m.date = str(o, "date", madeUpDate(auction, number));
        m.procedureError = o.value(QStringLiteral("procedureError")).toBool();
        board.append(m);
    }
}

// The new number is one above the highest on the board, not the count plus one, so gaps are kept:
// after 1 and 7 comes 8. On an empty or unknown board it is 1, and operator[] creates the board.
// Subject and text are escaped here; writer and date are stored as given.
int NaviBoard::append(const QString &aid, const QString &writer, const QString &subject, const QString &text,
                      const QString &date)
{
    QList<NaviMessage> &board = m_boards[aid];
    NaviMessage m;
    for (const NaviMessage &old : std::as_const(board))
        m.number = qMax(m.number, old.number);
    ++m.number;
    m.writer = writer;
    m.subject = subject.toHtmlEscaped();
    m.bodyHtml = withBreaks(text.toHtmlEscaped());
    m.date = date.isEmpty() ? siteDate(QDateTime::currentDateTime()) : date;
    board.append(m);
    return m.number;
}

// Lists messages oldest first, with "body" in its page form (escaped text, <br> for line ends).
// procedureError is not exported, and an unknown aid gives an empty array.
QJsonArray NaviBoard::toJson(const QString &aid) const
{
    QJsonArray out;
    for (const NaviMessage &m : m_boards.value(aid)) {
        out.append(QJsonObject{{QStringLiteral("no"), m.number},
                               {QStringLiteral("writer"), m.writer},
                               {QStringLiteral("subject"), m.subject},
                               {QStringLiteral("body"), m.bodyHtml},
                               {QStringLiteral("date"), m.date}});
    }
    return out;
}

// Builds the list page: an info table, then either the unavailable notice or the count and message
// list, then a posting form. The form's subject codes 1 to 4 are the ones PostingForms'
// subjectText accepts.
QString NaviBoard::contactPage(const QString &aid, const QJsonObject &auction, const QString &buyer,
                               const QString &base, const QString &userBase) const
{
    const QString seller = str(auction, "seller");
    QString body = header(QStringLiteral("取引ナビ"));
    body += QStringLiteral("<div id=\"modTradeInfo\">\n<h1>取引ナビ</h1>\n<table class=\"tradeInfo\" cellspacing=\"0\">\n");
    body += QStringLiteral("<tr><th>商品名</th><td><a href=\"") + base + QStringLiteral("/jp/auction/") + aid
        + QStringLiteral("\">") + str(auction, "title") + QStringLiteral("</a></td></tr>\n");
    body += QStringLiteral("<tr><th>オークションID</th><td>") + aid + QStringLiteral("</td></tr>\n");
    body += QStringLiteral("<tr><th>出品者</th><td><a href=\"") + userBase + QStringLiteral("/openuser/jp/user/") + seller
        + QStringLiteral("\">") + seller + QStringLiteral("</a></td></tr>\n");
    body += QStringLiteral("<tr><th>落札者</th><td>") + buyer + QStringLiteral("</td></tr>\n</table>\n</div>\n");

    // When the fixture sets naviUnavailable, the page ends after the info table, with neither the
    // message list nor the form.
    if (auction.value(QStringLiteral("naviUnavailable")).toBool()) {
        body += QStringLiteral("<div class=\"notice\">\n<p>この取引ナビは現在ご利用いただけません。</p>\n</div>\n");
        return body + footer();
    }

    // Taken by value. An unknown aid reads as an empty board, which shows a count of 0 and the
    // empty note.
    const QList<NaviMessage> board = m_boards.value(aid);
    body += QStringLiteral("<div id=\"modMsgList\">\n<h2 class=\"title\">メッセージ一覧</h2>\n");
    body += QStringLiteral("<p class=\"count\">全") + QString::number(board.size()) + QStringLiteral("件</p>\n");
    if (board.isEmpty()) {
        body += QStringLiteral("<p class=\"empty\">まだメッセージはありません。</p>\n");
    } else {
        body += QStringLiteral("<table class=\"msgList\" width=\"100%\" cellspacing=\"0\" cellpadding=\"4\">\n"
                               "<tr><th class=\"subject\">件名</th><th class=\"writer\">投稿者</th><th class=\"date\">投稿日時</th></tr>\n");
        // Boards are kept in posting order, so walking backwards shows the newest message first.
        for (auto it = board.crbegin(); it != board.crend(); ++it) {
            const NaviMessage &m = *it;
            // The seller is recognised by a case-insensitive name match. Every other writer, the
            // buyer included, gets the buyer row class and the out icon.
            const bool fromSeller = m.writer.compare(seller, Qt::CaseInsensitive) == 0;
            body += QStringLiteral("<tr class=\"") + (fromSeller ? QStringLiteral("seller") : QStringLiteral("buyer"))
                + QStringLiteral("\">\n");
            // Each detail link carries this page's buyer, whoever wrote the message.
            body += QStringLiteral("<td class=\"subject\"><img src=\"/img/") + (fromSeller ? QStringLiteral("in") : QStringLiteral("out"))
                + QStringLiteral(".gif\" alt=\"\"> <a href=\"") + base + detailPath(aid, m.number, buyer)
                + QStringLiteral("\"><b>") + m.subject + QStringLiteral("</b></a></td>\n");
            body += QStringLiteral("<td class=\"writer\"><A href=\"") + userBase + QStringLiteral("/openuser/jp/user/") + m.writer
                + QStringLiteral("\">") + m.writer + QStringLiteral("</A> (<a href=\"") + base
                + QStringLiteral("/jp/show/rating?userID=") + m.writer + QStringLiteral("\">評価</a>)</td>\n");
            body += QStringLiteral("<td class=\"date\" nowrap><small>") + m.date + QStringLiteral("</small></td>\n</tr>\n");
        }
        body += QStringLiteral("</table>\n");
    }
    body += QStringLiteral("</div>\n");

    // The posting form (subjects 1 to 4, the text, the button).
    body += QStringLiteral("<div id=\"modMsgForm\">\n<h2 class=\"title\">メッセージを送る</h2>\n"
                           "<form method=\"post\" action=\"/jp/config/contact_confirm\" name=\"msgForm\">\n"
                           "<input type=\"hidden\" name=\"aID\" value=\"") + aid + QStringLiteral("\">\n"
                           "<p><input type=\"radio\" name=\"subject\" value=\"1\" checked>送付先住所、支払い、発送などについて<br>\n"
                           "<input type=\"radio\" name=\"subject\" value=\"2\">支払いが完了しました<br>\n"
                           "<input type=\"radio\" name=\"subject\" value=\"3\">商品を受け取りました<br>\n"
                           "<input type=\"radio\" name=\"subject\" value=\"4\">その他</p>\n"
                           "<p><textarea name=\"body\" rows=\"8\" cols=\"60\" maxlength=\"2000\"></textarea></p>\n"
                           "<p><input type=\"submit\" value=\"確認する\"></p>\n</form>\n</div>\n");
    return body + footer();
}

// Finds the first message with this number. found separates a known message from an unknown one,
// which returns an empty string. A procedureError flag on the message, or naviProcedureError on
// the auction, turns even a found message into the error page, with found left true.
QString NaviBoard::messagePage(const QString &aid, int number, const QJsonObject &auction, const QString &base,
                               const QString &userBase, bool *found) const
{
    *found = false;
    for (const NaviMessage &m : m_boards.value(aid)) {
        if (m.number != number)
            continue;
        *found = true;
        if (m.procedureError || auction.value(QStringLiteral("naviProcedureError")).toBool())
            return procedureErrorPage();
        QString body = header(QStringLiteral("取引ナビ"));
        body += QStringLiteral("<div id=\"modMsgDetail\">\n<h1>メッセージ詳細</h1>\n<table class=\"msgHead\" cellspacing=\"0\">\n");
        body += QStringLiteral("<tr><th>件名</th><td><b>") + m.subject + QStringLiteral("</b></td></tr>\n");
        body += QStringLiteral("<tr><th>投稿者</th><td><a href=\"") + userBase + QStringLiteral("/openuser/jp/user/") + m.writer
            + QStringLiteral("\">") + m.writer + QStringLiteral("</a></td></tr>\n");
        body += QStringLiteral("<tr><th>投稿日時</th><td>") + m.date + QStringLiteral("</td></tr>\n</table>\n");
        body += QStringLiteral("<div class=\"msgBody\">\n<span class=\"msgText\"><small>") + m.bodyHtml
            + QStringLiteral("</small></span>\n</div>\n");
        body += QStringLiteral("<p class=\"back\"><a href=\"") + base + QStringLiteral("/jp/show/contact?aID=") + aid
            + QStringLiteral("\">メッセージ一覧へ戻る</a></p>\n</div>\n");
        return body + footer();
    }
    return QString();
}

// Static and independent of any board, so it can be served without a NaviBoard.
QString NaviBoard::procedureErrorPage()
{
    return header(QStringLiteral("エラー"))
        + QStringLiteral("<div class=\"error\">\n<h1><span class=\"icon\">!</span>エラー</h1>\n"
                         "<p>正しい手順でアクセスされていません。</p>\n"
                         "<p>お手数ですが、<a href=\"/jp/show/mystatus\">マイ・オークション</a>から操作をやり直してください。</p>\n</div>\n")
        + footer();
}

} // namespace sitedouble
