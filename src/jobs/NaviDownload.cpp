/*
 * Downloads the trade-navigation messages of one auction. Download fetches the contact page
 * through the caller's fetch callback and checks that the page names the configured login.
 * ReadContactPage then lists the messages newer than the newest stored one, and Download fetches
 * each of them and reads it with ReadMessagePage. Any failure or stop clears the collected
 * messages, so a result holds either every new message of the auction or none. Pages are read as
 * CP932 bytes, line by line, through the PageLines helpers.
 */
#include "jobs/NaviDownload.h"

#include "jobs/PageFailure.h"
#include "jobs/PageLines.h"
#include "site/Endpoints.h"
#include "site/HtmlYahoo.h"

#include <string_view>

namespace {

using PageLines::Between;
using PageLines::Contains;
using PageLines::IndexOf;
using PageLines::NoLimit;
using PageLines::SizeWithoutCr;
using PageLines::Text;

// Markers, as CP932 bytes.
constexpr std::string_view MessageList = "\x83\x81\x83\x62\x83\x5A\x81\x5B\x83\x57\x88\xEA\x97\x97"; // メッセージ一覧
constexpr std::string_view Month = "\x8C\x8E";                                                     // 月
constexpr std::string_view WrongProcedure =
    "\x90\xB3\x82\xB5\x82\xA2\x8E\xE8\x8F\x87\x82\xC5\x83\x41\x83\x4E\x83\x5A\x83\x58"
    "\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1"; // 正しい手順でアクセスされていません

// The text after the first ">" that follows `tag`, up to the next "<".
std::string_view afterTag(std::string_view line, std::string_view tag)
{
    // With no tag, or no ">" after it, the result is empty; with no "<" after the ">", the text
    // runs to the end of the line without its CR. Example: in `<A href=x>abc</A>` with tag "<A",
    // gt is 9 and lt is 13, which gives "abc".
    const qsizetype t = IndexOf(line, tag);
    if (t < 0)
        return std::string_view();
    const qsizetype gt = IndexOf(line, '>', t);
    if (gt < 0)
        return std::string_view();
    const qsizetype lt = IndexOf(line, '<', gt + 1);
    return Between(line, gt + 1, lt < 0 ? SizeWithoutCr(line) : lt);
}

// Reads lines until one contains `marker`, the line at hand first.
bool fromLineOn(PageLines::Reader &lines, std::string_view marker, std::string_view *line)
{
    // The current line is checked first so that a marker already on it is not skipped. Otherwise
    // FindLine reads on without a limit, and false means the block ended before the marker
    // appeared.
    if (Contains(*line, marker))
        return true;
    return lines.FindLine(marker, NoLimit, line);
}

} // namespace

NaviDownload::NaviDownload(QString itemHost, FetchPage fetch, StopCheck stop, QString loginId)
    : m_itemHost(std::move(itemHost)), m_fetch(std::move(fetch)), m_stop(std::move(stop)),
      m_loginId(std::move(loginId))
{
}

QString NaviDownload::LoginNamedOn(const QByteArray &page)
{
    // Only the head of the page: a message's subject might hold the greeting.
    static const QByteArray list(MessageList.data(), qsizetype(MessageList.size()));
    // If the list marker is absent, the whole page is searched.
    const qsizetype at = page.indexOf(list);
    return htmlYahoo::UserIdOfStatusPage(at < 0 ? page : page.left(at));
}

NaviDownload::ListRead NaviDownload::ReadContactPage(const QByteArray &bytes, int newestStored,
                                                      const QString &sellerId, QList<ListedMessage> *messages)
{
    messages->clear();
    std::string_view block;
    // Only the span from the list marker to "</body>" is read. A missing span means NoList, which
    // differs from Broken, where an entry stops partway.
    if (!PageLines::Cut(PageLines::View(bytes), MessageList, "</body>", &block))
        return ListRead::NoList;
    PageLines::Reader lines(block);
    std::string_view line;
    // Each contact_detail line starts one entry. fromLineOn consumes the writer and date lines
    // below it, so the next search resumes after them.
    while (lines.FindLine("/show/contact_detail", NoLimit, &line)) {
        ListedMessage listed;
        NaviMessage &m = listed.Message;

        // the link to the message's page: its path ends at a quote or a blank
        const qsizetype show = IndexOf(line, "/show");
        // The path ends at whichever comes first, a quote or a blank, or at the line end. Example:
        // `"/show/contact_detail?no=12&x=1" class` yields `/show/contact_detail?no=12&x=1`.
        qsizetype pathEnd = SizeWithoutCr(line);
        for (char stop : {'"', ' '}) {
            const qsizetype at = IndexOf(line, stop, show);
            if (at >= 0 && at < pathEnd)
                pathEnd = at;
        }
        const std::string_view path = Between(line, show, pathEnd);
        listed.Path = Text(path);

        // its number, up to the "&" after "no="
        const qsizetype no = IndexOf(path, "no=");
        if (no >= 0) {
            const qsizetype amp = IndexOf(path, '&', no + 3);
            // Example: "?no=12&x=1" gives "12". Without "no=", Number stays empty and never
            // matches newestStored.
            m.Number = Text(Between(path, no + 3, amp < 0 ? qsizetype(path.size()) : amp));
        }
        // A number that does not parse never stops the reading.
        bool isNumber = false;
        const int number = m.Number.toInt(&isNumber);
        if (isNumber && number == newestStored)
            break; // the newest stored message: the rest are stored already

        const qsizetype b = IndexOf(line, "<b>");
        if (b >= 0)
            m.Subject = PageLines::DecodeEntities(Text(Between(line, b + 3, IndexOf(line, "</b>", b + 3))));

        // the writer, linked to the user's page
        if (!fromLineOn(lines, "http://openuser", &line))
            return ListRead::Broken;
        m.WriteId = Text(afterTag(line, "<A"));
        // True only when the writer is the seller, compared ignoring case; every other writer
        // counts as sent.
        m.Received = m.WriteId.compare(sellerId, Qt::CaseInsensitive) == 0;

        // the posting time
        if (!fromLineOn(lines, Month, &line))
            return ListRead::Broken;
        m.Date = Text(afterTag(line, "small"));

        messages->append(listed);
    }
    return ListRead::Read;
}

NaviDownload::MessageText NaviDownload::ReadMessagePage(const QByteArray &bytes)
{
    MessageText result;
    const std::string_view page = PageLines::View(bytes);
    if (Contains(page, WrongProcedure)) {
        result.Error = QStringLiteral("：メッセージ取得時に正しい手順でアクセスされていません。というエラーが発生しました。"
                                      "ブラウザでアクセスして確認してください。");
        return result;
    }
    std::string_view span;
    if (!PageLines::Cut(page, "<span", "</span", &span)) {
        result.Error = QStringLiteral("：メッセージ取得時に予期せぬエラーが発生しました。");
        result.Unexpected = true;
        return result;
    }
    std::string_view body;
    if (!PageLines::Cut(span, "<small>", "</small>", &body)) {
        result.Error = QStringLiteral("：メッセージ本文が見つかりませんでした。");
        result.Unexpected = true;
        return result;
    }
    // Cut's span starts with its opening marker, so the seven bytes of "<small>" are dropped. Line
    // breaks become CRLF before entities are decoded.
    QByteArray text(body.data() + 7, qsizetype(body.size()) - 7);
    text.replace("<br>", "\r\n");
    result.Text = PageLines::DecodeEntities(Text(PageLines::View(text)));
    result.Ok = true;
    return result;
}

NaviAuctionResult NaviDownload::Download(const NaviTarget &target) const
{
    NaviAuctionResult result;
    result.Aid = target.Aid;
    result.SellerId = target.SellerId;
    // Runs before and after every fetch. When the callback reports a stop, it marks the result
    // Stopped and drops any messages gathered so far; true tells the caller to return at once.
    auto stopped = [this, &result] {
        if (!m_stop || !m_stop())
            return false;
        result.Result = NaviAuctionResult::Stopped;
        result.Messages.clear();
        return true;
    };
    // The text joins the auction ID, the failing step and PageFailure's words for the fetch
    // outcome.
    auto failed = [&result](NaviAuctionResult::Outcome outcome, const QString &what, const FetchOutcome &page) {
        result.Result = outcome;
        result.Messages.clear();
        result.MessageText = result.Aid + what + PageFailure::Words(page);
        return result;
    };
    if (stopped())
        return result;

    const FetchedPage contact = m_fetch(Endpoints::ContactPageUrlAt(m_itemHost, target.Aid));
    if (stopped())
        return result;
    // A page of another account: nothing on it belongs to this one.
    const QString named = LoginNamedOn(contact.Bytes);
    // This check runs before the failure check, so an error page naming another login still
    // reports OtherAccount. An empty configured login, or a page naming nobody, skips it.
    if (!m_loginId.isEmpty() && !named.isEmpty() && named.compare(m_loginId, Qt::CaseInsensitive) != 0) {
        result.Result = NaviAuctionResult::OtherAccount;
        result.OtherLoginId = named;
        return result;
    }
    if (PageFailure::NotRead(contact)) {
        // Nothing arrived (no answer, a broken transfer) or the site answered
        // with an error: the user is told why.
        return failed(NaviAuctionResult::Failed, QStringLiteral("：取引ナビのページを取得できませんでした。"),
                      contact.Outcome);
    }
    QList<ListedMessage> listed;
    switch (ReadContactPage(contact.Bytes, target.NewestStored, target.SellerId, &listed)) {
    case ListRead::NoList:
        return failed(NaviAuctionResult::NoList, QStringLiteral("：取引ナビのページを読み取れませんでした。"),
                      contact.Outcome);
    case ListRead::Broken:
        return failed(NaviAuctionResult::Failed, QStringLiteral("：メッセージ一覧を読み取れませんでした。"),
                      contact.Outcome);
    case ListRead::Read:
        break;
    }

    for (const ListedMessage &l : std::as_const(listed)) {
        if (stopped())
            return result;
        const FetchedPage page = m_fetch(Endpoints::NaviMessageUrlAt(m_itemHost, l.Path));
        if (stopped())
            return result;
        MessageText text = ReadMessagePage(page.Bytes);
        // A page whose body parsed but whose fetch counts as not read becomes an unexpected error,
        // so its outcome words are appended below.
        if (text.Ok && PageFailure::NotRead(page)) {
            // An error status: whatever the page holds is not the message.
            text = MessageText();
            text.Error = QStringLiteral("：メッセージ取得時に予期せぬエラーが発生しました。");
            text.Unexpected = true;
        }
        if (!text.Ok) {
            // Nothing of this auction is kept: the next download asks again.
            if (!text.Unexpected) {
                result.Result = NaviAuctionResult::Failed;
                result.Messages.clear();
                result.MessageText = target.Aid + text.Error;
                return result;
            }
            return failed(NaviAuctionResult::Failed, text.Error, page.Outcome);
        }
        // The listing supplies the number, subject, writer and date, and the message page adds
        // only the text.
        NaviMessage m = l.Message;
        m.Message = text.Text;
        result.Messages.append(m);
    }
    return result;
}
