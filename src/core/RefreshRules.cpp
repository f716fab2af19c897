/*
 * Turns a turn's findings into one notice, orders the logins a turn visits and tracks failures in
 * a row. NoticeOf keeps the deals whose count is above zero, builds the message and new-auction
 * lines (naming sellers through SellersOf) and picks the action target from the distinct login/aid
 * pairs. RefreshFailures keeps two maps keyed by lower-case ID: the run of failures and the paused
 * logins with the spelling first given.
 */
#include "core/RefreshRules.h"

#include <QSet>

int RefreshFindings::messageCount() const
{
    int n = 0;
    for (const NewMessagesOfDeal &d : deals)
        n += d.count;
    return n;
}

namespace RefreshRules {

namespace {

// The sellers a notice names: at most this many, then how many more.
constexpr int kNamedSellers = 3;

QString SellersOf(const QList<NewMessagesOfDeal> &deals)
{
    QStringList names;
    QSet<QString> seen;
    for (const NewMessagesOfDeal &d : deals) {
        if (d.count <= 0)
            continue;
        // A blank recorded name falls back to the seller ID. Duplicates are matched without letter
        // case, so the first spelling seen is the one shown.
        const QString name = d.sellerName.trimmed().isEmpty() ? d.sellerId : d.sellerName.trimmed();
        if (name.isEmpty() || seen.contains(name.toLower()))
            continue;
        seen.insert(name.toLower());
        names.append(name);
    }
    // With five distinct names, the first three are joined by "、" and " ほか2名" follows.
    QString text = names.mid(0, kNamedSellers).join(QStringLiteral("、"));
    if (names.size() > kNamedSellers)
        text += QStringLiteral(" ほか%1名").arg(names.size() - kNamedSellers);
    return text;
}

} // namespace

Notice NoticeOf(const RefreshFindings &found)
{
    Notice notice;
    QList<NewMessagesOfDeal> deals;
    for (const NewMessagesOfDeal &d : found.deals)
        if (d.count > 0)
            deals.append(d);
    const int messages = found.messageCount();
    QStringList lines;
    if (messages > 0) {
        QString line = QStringLiteral("新着メッセージ %1件").arg(messages);
        const QString sellers = SellersOf(deals);
        if (!sellers.isEmpty())
            line += QStringLiteral("：") + sellers;
        lines.append(line);
    }
    if (found.newAuctions > 0)
        lines.append(QStringLiteral("新規落札 %1件").arg(found.newAuctions));
    if (lines.isEmpty())
        return notice;
    // The first line becomes the summary. When both kinds were found, the new-auction line becomes
    // the body; otherwise the body stays empty.
    notice.summary = lines.takeFirst();
    notice.body = lines.join(QLatin1Char('\n'));

    // One deal: its navi; several: the navi tab.
    QSet<QString> distinct;
    for (const NewMessagesOfDeal &d : deals)
        distinct.insert(d.loginId.toLower() + QLatin1Char('\n') + d.aid.toLower());
    if (distinct.size() == 1) {
        notice.target.loginId = deals.first().loginId;
        notice.target.aid = deals.first().aid;
        notice.target.title = deals.first().title;
    } else if (distinct.size() > 1) {
        notice.target.naviTab = true;
    }
    return notice;
}

QStringList TurnOrder(const QStringList &registered, const QString &windowLogin, const QStringList &paused,
                      bool withPaused)
{
    auto isPaused = [&](const QString &id) {
        for (const QString &p : paused)
            if (p.compare(id, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    QStringList order;
    QSet<QString> seen;
    auto add = [&](const QString &id) {
        if (id.isEmpty() || seen.contains(id.toLower()) || (!withPaused && isPaused(id)))
            return;
        seen.insert(id.toLower());
        order.append(id);
    };
    // The first pass puts the entries matching the window login in front. The second pass adds the
    // rest, with the seen set skipping those already added and any case-variant duplicates.
    for (const QString &id : registered)
        if (id.compare(windowLogin, Qt::CaseInsensitive) == 0)
            add(id);
    for (const QString &id : registered)
        add(id);
    return order;
}

} // namespace RefreshRules

bool RefreshFailures::Failed(const QString &loginId)
{
    const QString key = loginId.toLower();
    // The count keeps rising past PauseAfter. True comes back only for a failure that reaches the
    // limit while the login is not yet paused.
    const int n = ++m_inARow[key];
    if (n < PauseAfter || m_paused.contains(key))
        return false;
    m_paused.insert(key, loginId);
    return true;
}

bool RefreshFailures::Succeeded(const QString &loginId)
{
    const QString key = loginId.toLower();
    m_inARow.remove(key);
    // Clears the run and reports a resume only when a paused entry was removed.
    return m_paused.remove(key) > 0;
}

bool RefreshFailures::Paused(const QString &loginId) const
{
    return m_paused.contains(loginId.toLower());
}

int RefreshFailures::FailuresInARow(const QString &loginId) const
{
    return m_inARow.value(loginId.toLower());
}

QStringList RefreshFailures::PausedLogins() const
{
    // The IDs as the pausing failure gave them, ordered by their lower-case keys.
    return m_paused.values();
}
