#pragma once
// The trade-navi message boards of the site double: the messages of every
// auction, kept in the double's state (first from the fixture, later ones
// appended while it runs), and the pages that show them: the contact page
// listing an auction's messages newest first, and one page per message.
//
// The fixture keys ("navi", "naviProcedureError", "naviUnavailable") are
// listed in AuctionSite.h.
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
