/*
 * Handles the posted fields of the navi message form and the feedback form, in two steps each. A
 * confirm handler checks the input and echoes it back as hidden fields; a submit handler checks it
 * again, records the post and builds the result page. Navi posts go through NaviBoard::append, and
 * evaluations are kept in m_evaluations as JSON objects. Fixture flags can fail or reword a
 * result, remove the posting button, change the displayed rating, or ask for the connection to be
 * dropped after storing. Validation errors come back from error() as ordinary pages with status
 * 200.
 */
#include "PostingForms.h"

#include "NaviBoard.h"

#include <QStringList>

namespace sitedouble {

namespace {

// Linear search. With a repeated name the first occurrence wins, and an absent name gives an empty
// string.
QString field(const PostingForms::Fields &fields, const char *name)
{
    for (const auto &f : fields)
        if (f.first == QLatin1String(name))
            return f.second;
    return QString();
}

QString attr(const QString &value)
{
    return value.toHtmlEscaped();
}

// Maps the form's codes "1" to "4" to their subject texts. Anything else, including non-numbers
// (toInt gives 0), gives empty, which both navi handlers treat as invalid.
QString subjectText(const QString &code)
{
    static const QStringList subjects = {QStringLiteral("送付先住所、支払い、発送などについて"),
                                         QStringLiteral("支払いが完了しました"),
                                         QStringLiteral("商品を受け取りました"), QStringLiteral("その他")};
    const int n = code.toInt();
    return n >= 1 && n <= 4 ? subjects.at(n - 1) : QString();
}

// The value is escaped so that quotes and angle brackets in user text survive the round trip
// through the confirmation page.
QString hidden(const char *name, const QString &value)
{
    return QStringLiteral("<input type=\"hidden\" name=\"") + QLatin1String(name) + QStringLiteral("\" value=\"")
        + attr(value) + QStringLiteral("\">\n");
}

// Status stays 200; the failure shows only in the page text.
FormAnswer error(const QString &text)
{
    FormAnswer a;
    a.title = QStringLiteral("エラー - Yahoo!オークション");
    a.body = QStringLiteral("<div class=\"error\">\n<h1>エラー</h1>\n<p>") + text + QStringLiteral("</p>\n</div>\n");
    return a;
}

} // namespace

// A static local built on first use and then shared. Index 0 is the best rating. Form values run
// from 5 down to 1, so value v sits at index 5 - v.
const QStringList &PostingForms::Ratings()
{
    static const QStringList ratings = {QStringLiteral("非常に良い"), QStringLiteral("良い"),
                                        QStringLiteral("どちらでもない"), QStringLiteral("悪い"),
                                        QStringLiteral("非常に悪い")};
    return ratings;
}

FormAnswer PostingForms::naviConfirm(const QJsonObject &fixture, const Fields &fields) const
{
    const QString aid = field(fields, "aID");
    const QString subject = field(fields, "subject");
    const QString body = field(fields, "body");
    // The subject is checked before the body, so when both are missing only the subject message
    // shows.
    if (subjectText(subject).isEmpty())
        return error(QStringLiteral("件名を選択してください。"));
    if (body.trimmed().isEmpty())
        return error(QStringLiteral("本文を入力してください。"));
    FormAnswer a;
    a.title = QStringLiteral("取引ナビ（確認） - Yahoo!オークション");
    a.body = QStringLiteral("<div id=\"modMsgConfirm\">\n<h1>メッセージの確認</h1>\n");
    a.body += QStringLiteral("<p>件名：") + subjectText(subject) + QStringLiteral("</p>\n");
    // Unlike NaviBoard's withBreaks, this leaves CR in place; only LF becomes <br>.
    a.body += QStringLiteral("<div class=\"msgBody\">") + body.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))
        + QStringLiteral("</div>\n");
    // The raw body goes back in a hidden field rather than the <br> form, so submit receives the
    // text as typed.
    a.body += QStringLiteral("<form method=\"post\" action=\"/jp/config/contact_submit\" name=\"confirmForm\">\n")
        + hidden("aID", aid) + hidden("subject", subject) + hidden("body", body);
    // With naviConfirmNoButton set, only the back button remains, so the post cannot be completed
    // from this page.
    if (!fixture.value(QStringLiteral("naviConfirmNoButton")).toBool())
        a.body += QStringLiteral("<input type=\"submit\" value=\"投稿する\">\n");
    a.body += QStringLiteral("<input type=\"button\" value=\"修正する\" onclick=\"history.back()\">\n</form>\n</div>\n");
    return a;
}

// Checks the fields again because submit can be requested without the confirm step; bad fields
// give the wrong-procedure error. aID is not checked, and account becomes the message's writer.
FormAnswer PostingForms::naviSubmit(const QJsonObject &fixture, const Fields &fields, const QString &account,
                                    NaviBoard &board)
{
    const QString aid = field(fields, "aID");
    const QString subject = subjectText(field(fields, "subject"));
    const QString body = field(fields, "body");
    if (subject.isEmpty() || body.trimmed().isEmpty())
        return error(QStringLiteral("正しい手順でアクセスされていません。"));
    // Tested before anything is stored, so a failing result leaves the board unchanged.
    if (fixture.value(QStringLiteral("naviResultFails")).toBool())
        return error(QStringLiteral("ただいまメッセージを投稿できません。"));
    // The subject stored is its text, not the code. append escapes it and the body and gives the
    // message the next number.
    board.append(aid, account, subject, body);
    FormAnswer a;
    a.stored = true;
    // The message is already stored when the connection drops, so a repeated request stores a
    // second copy.
    a.dropConnection = fixture.value(QStringLiteral("naviDropAfterPost")).toBool();
    a.title = QStringLiteral("取引ナビ - Yahoo!オークション");
    const QString done = fixture.value(QStringLiteral("naviResultReworded")).toBool()
        ? QStringLiteral("メッセージを送信しました。")
        : QStringLiteral("投稿が完了しました。");
    a.body = QStringLiteral("<div id=\"modMsgDone\">\n<p>") + done
        + QStringLiteral("</p>\n<p><a href=\"/jp/show/contact?aID=") + attr(aid)
        + QStringLiteral("\">取引ナビに戻る</a></p>\n</div>\n");
    return a;
}

FormAnswer PostingForms::feedbackPage(const QString &seller, const QString &aid) const
{
    FormAnswer a;
    a.title = QStringLiteral("評価 - Yahoo!オークション");
    a.body = QStringLiteral("<div id=\"modFeedback\">\n<h1>出品者を評価する</h1>\n<p>評価する相手：") + attr(seller)
        + QStringLiteral("（オークションID：") + attr(aid) + QStringLiteral("）</p>\n");
    a.body += QStringLiteral("<form method=\"post\" action=\"/jp/config/leavefeedback_confirm\" name=\"feedback\">\n")
        + hidden("t", seller) + hidden("aID", aid);
    a.body += QStringLiteral("<p>評価：<select name=\"rating\">\n<option value=\"\">選択してください</option>\n");
    // Pairs with Ratings by index: "5" goes with the first rating and "1" with the last. This must
    // stay in step with the 5 - value mapping in the confirm and submit handlers.
    const QStringList values = {QStringLiteral("5"), QStringLiteral("4"), QStringLiteral("3"), QStringLiteral("2"),
                                QStringLiteral("1")};
    for (int i = 0; i < Ratings().size(); ++i)
        a.body += QStringLiteral("<option value=\"") + values.at(i) + QStringLiteral("\">") + Ratings().at(i)
            + QStringLiteral("</option>\n");
    a.body += QStringLiteral("</select></p>\n<p>コメント：<br><textarea name=\"comment\" rows=\"5\" cols=\"60\"></textarea></p>\n");
    a.body += QStringLiteral("<p><input type=\"submit\" value=\"確認する\"></p>\n</form>\n</div>\n");
    return a;
}

FormAnswer PostingForms::feedbackConfirm(const QJsonObject &fixture, const Fields &fields) const
{
    const QString value = field(fields, "rating");
    // "5" gives 0 and "1" gives 4. "0", "6" and non-numeric text (toInt gives 0, so position 5)
    // all fall outside 0 to 4 and are rejected.
    const int position = value.isEmpty() ? -1 : 5 - value.toInt();
    if (position < 0 || position >= Ratings().size())
        return error(QStringLiteral("評価を選択してください。"));
    const QString comment = field(fields, "comment");
    if (comment.trimmed().isEmpty())
        return error(QStringLiteral("コメントを入力してください。"));
    QString shown = Ratings().at(position);
    // feedbackConfirmShows changes only the displayed label. The hidden rating field keeps the
    // chosen value, so submit still stores the real rating.
    const QString other = fixture.value(QStringLiteral("feedbackConfirmShows")).toString();
    if (!other.isEmpty())
        shown = other;
    FormAnswer a;
    a.title = QStringLiteral("評価（確認） - Yahoo!オークション");
    a.body = QStringLiteral("<div id=\"modFeedbackConfirm\">\n<h1>評価の確認</h1>\n<table class=\"confirm\">\n");
    a.body += QStringLiteral("<tr><th>評価する相手</th><td>") + attr(field(fields, "t")) + QStringLiteral("</td></tr>\n");
    a.body += QStringLiteral("<tr><td><B>評価</B></td>\n<td><SMALL>") + shown + QStringLiteral("</SMALL></td></tr>\n");
    a.body += QStringLiteral("<tr><td><B>コメント</B></td>\n<td>") + comment.toHtmlEscaped() + QStringLiteral("</td></tr>\n");
    a.body += QStringLiteral("</table>\n<form method=\"post\" action=\"/jp/config/leavefeedback_submit\">\n")
        + hidden("t", field(fields, "t")) + hidden("aID", field(fields, "aID")) + hidden("rating", value)
        + hidden("comment", comment)
        + QStringLiteral("<input type=\"submit\" value=\"評価を送信する\">\n"
                         "<input type=\"button\" value=\"修正する\" onclick=\"history.back()\">\n</form>\n</div>\n");
    return a;
}

FormAnswer PostingForms::feedbackSubmit(const QJsonObject &fixture, const Fields &fields, const QString &account)
{
    const QString value = field(fields, "rating");
    // Same mapping as in feedbackConfirm. The comment is not checked again here, so an empty
    // comment can be stored.
    const int position = value.isEmpty() ? -1 : 5 - value.toInt();
    if (position < 0 || position >= Ratings().size())
        return error(QStringLiteral("正しい手順でアクセスされていません。"));
    if (fixture.value(QStringLiteral("feedbackResultFails")).toBool())
        return error(QStringLiteral("ただいま評価を受け付けられません。"));
    // The entry records the rating's text, not its number.
    QJsonObject e;
    e.insert(QStringLiteral("account"), account);
    e.insert(QStringLiteral("aid"), field(fields, "aID"));
    e.insert(QStringLiteral("seller"), field(fields, "t"));
    e.insert(QStringLiteral("rating"), Ratings().at(position));
    e.insert(QStringLiteral("comment"), field(fields, "comment"));
    // Each successful submit appends one entry, repeats included, until clear() empties the list.
    m_evaluations.append(e);
    FormAnswer a;
    a.stored = true;
    a.dropConnection = fixture.value(QStringLiteral("feedbackDropAfterPost")).toBool();
    a.title = QStringLiteral("評価 - Yahoo!オークション");
    const QString done = fixture.value(QStringLiteral("feedbackResultReworded")).toBool()
        ? QStringLiteral("評価を受け付けました。")
        : QStringLiteral("評価を送信しました。");
    a.body = QStringLiteral("<div id=\"modFeedbackDone\">\n<p>") + done + QStringLiteral("</p>\n</div>\n");
    return a;
}

} // namespace sitedouble
