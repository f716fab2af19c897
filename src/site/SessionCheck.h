#pragma once
// The check before a post: who the site says is logged in, and whether it
// wants the password typed again. Asked on a worker (SiteAsk); the answer
// names the problem in the words the posting windows show, or is empty when
// the post may go on for `loginId`.
#include <QObject>
#include <QString>

#include <functional>

namespace SessionCheck {

struct Answer
{
    QString currentId;     // empty: nobody is logged in
    QString reconfirmId;   // the account the password re-entry page names; empty: none asked
};

// The problem for a post as `loginId`, or the empty text. `reconfirmSuffix`
// follows the account in the re-entry message.
QString Problem(const Answer &answer, const QString &loginId, const QString &reconfirmSuffix);

// Asks the site and hands the answer to `then` on `context`'s thread.
void Ask(QObject *context, std::function<void(const Answer &)> then);

} // namespace SessionCheck
