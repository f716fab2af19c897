/*
 * Turns what became of a page fetch into the sentence that a failure line ends with. A timeout, a
 * cut connection or no connection advises trying later. A too-large page or an unopenable redirect
 * points to a changed site. An answered page is judged by its status.
 */
#include "jobs/PageFailure.h"

namespace PageFailure {
namespace {

const char16_t *const TryLater = u"時間をおいてもう一度お試しください。";
const char16_t *const CheckInBrowser = u"ブラウザでサイトを確認してください。";
const char16_t *const SiteMayHaveChanged = u"（サイトが変わった可能性があります）。";

// "60", "1.5": the seconds of a limit as the user reads them.
QString secondsText(double seconds)
{
    // At most three significant digits, with trailing zeros dropped, so 2.50 shows as 2.5.
    return QString::number(seconds, 'g', 3);
}

} // namespace

QString Words(const FetchOutcome &outcome)
{
    switch (outcome.kind) {
    case FetchOutcome::NoAnswer:
        return QStringLiteral("サイトから%1秒以内に応答がありませんでした。").arg(secondsText(outcome.seconds))
            + QString::fromUtf16(TryLater);
    case FetchOutcome::TooSlow:
        return QStringLiteral("サイトの応答が%1秒以内に終わりませんでした。").arg(secondsText(outcome.seconds))
            + QString::fromUtf16(TryLater);
    case FetchOutcome::Broken:
        return QStringLiteral("サイトとの通信が途中で切れました。") + QString::fromUtf16(TryLater);
    case FetchOutcome::Unreachable:
        return QStringLiteral("サイトに接続できませんでした。インターネットへの接続を確かめ、")
            + QString::fromUtf16(TryLater);
    case FetchOutcome::TooLarge:
        return QStringLiteral("サイトから想定外に大きなページが届いたため、読み込みをやめました")
            + QString::fromUtf16(SiteMayHaveChanged) + QString::fromUtf16(CheckInBrowser);
    case FetchOutcome::BadAddress:
        return QStringLiteral("サイトの転送先を開けませんでした") + QString::fromUtf16(SiteMayHaveChanged)
            + QString::fromUtf16(CheckInBrowser);
    case FetchOutcome::Stopped:
        return QString();
    // An answered fetch leaves the switch and is judged by its status below.
    case FetchOutcome::Answered:
        break;
    }
    if (outcome.errorStatus()) {
        // A refused or missing page (4xx) will not come by waiting.
        const QString error = QStringLiteral("サイトがエラーを返しました（ステータス%1）。").arg(outcome.status);
        // A 4xx status such as 404 only sends the user to the browser. Any other error status,
        // such as 503, advises waiting first and then the browser if the error persists.
        if (outcome.status >= 400 && outcome.status < 500)
            return error + QString::fromUtf16(CheckInBrowser);
        return error + QString::fromUtf16(TryLater) + QStringLiteral("直らないときは") + QString::fromUtf16(CheckInBrowser);
    }
    // Answered with no error status: the page lacked what its reader looked for.
    return QStringLiteral("ページが想定した内容ではありませんでした") + QString::fromUtf16(SiteMayHaveChanged)
        + QString::fromUtf16(CheckInBrowser);
}

bool NotRead(const FetchedPage &page)
{
    // An empty body counts as not read even with a good status, for example a 200 with no bytes.
    return !page.Outcome.answered() || page.Outcome.errorStatus() || page.Bytes.isEmpty();
}

} // namespace PageFailure
