#pragma once
// The site double's posting forms: the trade navi's message form (contact
// page form -> confirmation page -> result page) and the feedback form
// (feedback page -> confirmation page -> result page). Every completed post
// is recorded (navi messages land on the auction's board; evaluations in a
// list the tests read through /__double/evaluations).
//
// Fixture switches (all optional, listed in AuctionSite.h as well):
//   "naviResultFails": true      the result page lacks "投稿が完了しました" (nothing stored)
//   "naviResultReworded": true   the message is stored, but the result page says so in
//                                other words (no "投稿が完了しました")
//   "naviConfirmNoButton": true  the confirmation page has no posting button
//   "naviDropAfterPost": true    the message is stored, then the connection closes
//                                without any answer (every request that arrives is
//                                handled so: a repeated request stores it again)
//   "feedbackConfirmShows": "悪い"  the confirmation page shows this rating instead
//   "feedbackResultFails": true  the result page lacks "評価を送信しました" (nothing stored)
//   "feedbackResultReworded": true  the evaluation is stored, but the result page says
//                                so in other words (no "評価を送信しました")
//   "feedbackDropAfterPost": true  as naviDropAfterPost, for the evaluation
//   "expireAfterPosts": n        after n stored posts (navi and feedback) every
//                                session has expired
//   "statusPageDelayMs": n       the status page (who is logged in, password re-entry)
//                                answers n ms late
#include "HttpServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

namespace sitedouble {

class NaviBoard;

// What a form handler answers: a page body (or a dropped connection).
struct FormAnswer
{
    QString title;
    QString body;
    int status = 200;
    bool dropConnection = false;
    bool stored = false;  // a post or evaluation was recorded
};

class PostingForms
{
public:
    using Fields = QList<QPair<QString, QString>>;

    // The ratings of the feedback form, in the form's order (after the
    // "choose one" entry).
    static const QStringList &Ratings();

    FormAnswer naviConfirm(const QJsonObject &fixture, const Fields &fields) const;
    FormAnswer naviSubmit(const QJsonObject &fixture, const Fields &fields, const QString &account, NaviBoard &board);

    FormAnswer feedbackPage(const QString &seller, const QString &aid) const;
    FormAnswer feedbackConfirm(const QJsonObject &fixture, const Fields &fields) const;
    FormAnswer feedbackSubmit(const QJsonObject &fixture, const Fields &fields, const QString &account);

    const QJsonArray &evaluations() const { return m_evaluations; }
    void clear() { m_evaluations = QJsonArray(); }

private:
    QJsonArray m_evaluations;
};

} // namespace sitedouble
