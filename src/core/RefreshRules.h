#pragma once
// The rules of the background refresh, without a window or a database: the
// order in which a turn visits the registered logins, the count of failed
// turns that pauses a login, and the one desktop notice of a turn that found
// something (its text and what its action opens).
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// New received messages of one deal, stored by one download.
struct NewMessagesOfDeal
{
    QString loginId;
    QString aid;
    QString title;
    QString sellerId;
    QString sellerName;  // the recorded name, empty when none
    int count = 0;       // received messages only: what the user wrote is never counted
};

// What one turn found, over every login it visited.
struct RefreshFindings
{
    QList<NewMessagesOfDeal> deals;
    int newAuctions = 0;

    int messageCount() const;
    bool empty() const { return deals.isEmpty() && newAuctions == 0; }
};

// What a notice's action opens, after it raised the window: the navi of one
// deal, or the navi tab for several (neither: the window only).
struct NoticeTarget
{
    QString loginId;
    QString aid;
    QString title;
    bool naviTab = false;
};

struct Notice
{
    QString summary;  // "新着メッセージ 3件：出品者A、出品者B" or "新規落札 2件"
    QString body;     // the further lines ("新規落札 2件" under the messages)
    NoticeTarget target;
};

namespace RefreshRules {

// A turn's notice; an empty summary when the turn found nothing.
Notice NoticeOf(const RefreshFindings &found);

// The logins a turn visits: the window's own account first (the session is
// already its own: no login), then the others in the order given; paused
// logins only when `withPaused` (the user asked for the refresh).
// Compared without letter case, as the site compares IDs.
QStringList TurnOrder(const QStringList &registered, const QString &windowLogin,
                      const QStringList &paused, bool withPaused);

} // namespace RefreshRules

// Failed turns in a row per login: the third pauses the login's refresh, a
// success resumes it. IDs compare without letter case.
class RefreshFailures
{
public:
    static constexpr int PauseAfter = 3;

    // A turn of the login failed; true when this failure pauses it (said once).
    bool Failed(const QString &loginId);
    // A download of the login succeeded; true when it was paused and resumes now.
    bool Succeeded(const QString &loginId);
    bool Paused(const QString &loginId) const;
    int FailuresInARow(const QString &loginId) const;
    QStringList PausedLogins() const;

private:
    QHash<QString, int> m_inARow;  // lower-case ID -> failures in a row
    QMap<QString, QString> m_paused;  // lower-case ID -> the ID as given
};
