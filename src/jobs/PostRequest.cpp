/*
 * Builds the user-facing texts for a post's outcome: the warning for an unconfirmed post, and the
 * main window's result and start lines. These differ between navi and evaluation posts and between
 * single and batch posts.
 */
#include "jobs/PostRequest.h"

namespace PostOutcome {

QString MayHavePostedText(PostKind kind)
{
    if (kind == PostKind::Evaluation)
        return QStringLiteral("評価を送信できたかどうか確認できませんでした。評価が届いている可能性があります。\n\r"
                              "ブラウザでこの取引の評価を確かめてから、必要なときだけ送信し直してください。");
    return QStringLiteral("送信できたかどうか確認できませんでした。メッセージが届いている可能性があります。\n\r"
                          "取引ナビをダウンロードして、届いたかどうかを表示します。\n\r"
                          "届いていないことを確かめてから、必要なときだけ送信し直してください。");
}

QString Line(const PostRequest &request, int status, const QString &text, bool batch)
{
    const QString &aid = request.aid;
    const QString &seller = request.sellerId;
    if (status == PostStatus::Posted) {
        if (request.kind == PostKind::Navi)
            return aid + QStringLiteral("：送信完了(") + seller + QStringLiteral(")");
        // A batch evaluation line leaves out the title; a single evaluation line names it.
        if (batch)
            return aid + QStringLiteral("：評価完了(") + seller + QStringLiteral(")");
        return aid + QStringLiteral("：") + request.title + QStringLiteral("の評価をしました");
    }
    if (status == PostStatus::Stopped && batch)
        return QStringLiteral("一括送信を中止しました。");
    // The "\n\r" pairs are removed so a multi-line explanation fits on one line: "a\n\rb" becomes
    // "ab". An empty explanation falls back to a stopped or failed default.
    QString said = text;
    said.remove(QStringLiteral("\n\r"));
    if (said.isEmpty())
        said = status == PostStatus::Stopped ? QStringLiteral("送信を中止しました") : QStringLiteral("送信に失敗しました…");
    return aid + QStringLiteral("(") + seller + QStringLiteral(")：") + said;
}

QString StartLine(const PostRequest &request, bool batch)
{
    // Only an evaluation batch announces each deal before sending it.
    if (!batch || request.kind != PostKind::Evaluation)
        return QString();
    return request.aid + QStringLiteral("：送信開始…(") + request.sellerId + QStringLiteral(")");
}

} // namespace PostOutcome
