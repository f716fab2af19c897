/*
 * Reads the login state on a SiteAsk worker and turns the answer into the message that stops a
 * post. The checks run in order: nobody logged in, another account, then a password re-entry
 * request.
 */
#include "site/SessionCheck.h"

#include "site/HtmlYahoo.h"
#include "site/SiteAsk.h"

namespace SessionCheck {

QString Problem(const Answer &answer, const QString &loginId, const QString &reconfirmSuffix)
{
    if (answer.currentId.isEmpty())
        return QStringLiteral("ログインしていません。送信を中止します。");
    // The comparison ignores case, so 'User1' and 'user1' count as the same login.
    if (answer.currentId.compare(loginId, Qt::CaseInsensitive) != 0)
        return QStringLiteral("別のIDでログインされています。送信を中止します。");
    if (!answer.reconfirmId.isEmpty())
        return answer.reconfirmId + reconfirmSuffix;
    return QString();
}

void Ask(QObject *context, std::function<void(const Answer &)> then)
{
    SiteAsk::Ask<Answer>(
        context,
        [] {
            htmlYahoo site;
            Answer a;
            a.currentId = site.CurrentUserId();
            // Re-entry is asked only when someone is logged in. Without a ConfirmUserId on the
            // site object, the current id is named.
            if (!a.currentId.isEmpty() && site.NeedsPasswordReconfirm())
                a.reconfirmId = site.ConfirmUserId.isEmpty() ? a.currentId : site.ConfirmUserId;
            return a;
        },
        [then](Answer a) { then(a); });
}

} // namespace SessionCheck
