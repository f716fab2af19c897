#pragma once
// The trade-navi message boards of the site double: the messages of every
// auction, kept in the double's state (first from the fixture, later ones
// appended while it runs), and the pages that show them: the contact page
// listing an auction's messages newest first, and one page per message.
//
// Fixture keys read here, on a won auction (or an entry of "auctions"):
//   "navi": [ { "no": 1,                 number (default: one more than the one before, from 1)
//               "writer": "seller1",     poster's ID (default: the seller, or the buyer
//                                        when "sent" is true)
//               "sent": true,            posted by the buyer
//               "subject": "...",        (default by direction)
//               "body": "line\nline",    HTML as it is; line feeds become <br>
//               "date": "12月5日 10時23分",   as the site shows it (default: made up)
//               "procedureError": true } ],   its page says "正しい手順でアクセスされていません"
//   "naviProcedureError": true,   every message page of the auction says so
//   "naviUnavailable": true       the contact page has no message list at all
//   "buyer": "buyer1"             (entries of "auctions") the buyer's ID for "sent"
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace sitedouble {

struct NaviMessage
{
    int number = 0;
    QString writer;
    QString subject;
    QString bodyHtml; // as put on the page, lines joined by <br>
    QString date;     // "12月5日 10時23分"
    bool procedureError = false;
};

class NaviBoard
{
public:
    // Replaces every board by the messages of the fixture.
    void load(const QJsonObject &fixture);

    // Oldest first.
    QList<NaviMessage> messages(const QString &aid) const { return m_boards.value(aid); }
    // A new message (plain text, HTML-escaped here) after the newest one;
    // returns its number. An empty date means now.
    int append(const QString &aid, const QString &writer, const QString &subject, const QString &text,
               const QString &date = QString());
    QJsonArray toJson(const QString &aid) const;

    // Page bodies. `base`: scheme and host of the item pages; `userBase`:
    // where user pages live ("http://openuser…").
    QString contactPage(const QString &aid, const QJsonObject &auction, const QString &buyer, const QString &base,
                        const QString &userBase) const;
    // Empty when there is no such message.
    QString messagePage(const QString &aid, int number, const QJsonObject &auction, const QString &base,
                        const QString &userBase, bool *found) const;

    static QString procedureErrorPage();

private:
    void loadAuction(const QJsonObject &auction, const QString &buyer);

    QHash<QString, QList<NaviMessage>> m_boards;
};

} // namespace sitedouble
