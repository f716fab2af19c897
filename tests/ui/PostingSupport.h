#pragma once
// Shared by the posting window tests: a site with a few deals of one buyer,
// the window opened on it with the won list downloaded, a second login's
// copy of the same deals (its flags must never change), and what the site
// double recorded.
#include "WindowFixture.h"
#include "core/BidColumns.h"
#include "core/BidListModel.h"
#include "storage/Database.h"
#include "ui/main/BidDownloadController.h"
#include "ui/main/FrameBid.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QTreeView>

namespace PostingSupport {

inline const QString Buyer = QStringLiteral("buyer_1");
inline const QString OtherLogin = QStringLiteral("buyer_2");

inline QJsonObject deal(const QString &aid, const QString &seller, int received = 1)
{
    QJsonArray navi;
    for (int k = 0; k < received; ++k)
        navi.append(QJsonObject{{QStringLiteral("body"), QStringLiteral("%1 の連絡 %2").arg(aid).arg(k + 1)}});
    return QJsonObject{{QStringLiteral("aid"), aid},
                       {QStringLiteral("title"), QStringLiteral("落札品 ") + aid},
                       {QStringLiteral("price"), QStringLiteral("1,500")},
                       {QStringLiteral("endTime"), QStringLiteral("3月4日 21時0分")},
                       {QStringLiteral("seller"), seller},
                       {QStringLiteral("navi"), navi}};
}

inline QJsonObject site(const QJsonArray &won, const QJsonObject &switches = QJsonObject())
{
    const QJsonObject account{{QStringLiteral("id"), Buyer},
                              {QStringLiteral("password"), QStringLiteral("pw")},
                              {QStringLiteral("won"), won}};
    QJsonObject s = switches;
    s.insert(QStringLiteral("accounts"), QJsonArray{account});
    s.insert(QStringLiteral("session"), Buyer);
    return s;
}

// The window on the double with the won list downloaded; the other login
// gets a copy of every deal.
inline bool open(std::unique_ptr<WindowFixture> &f, const QJsonObject &fixture)
{
    f = std::make_unique<WindowFixture>(fixture);
    if (!f->ok() || !f->open())
        return false;
    if (!f->runJob([&] { return f->window->Downloads().DownloadAll(); }))
        return false;
    QSqlQuery copy = Db::CreateQuery(QStringLiteral(
        "INSERT INTO T_BidData(Aid,Title,DisplayId,Price,EndDataTime,Url,[Index],LoginId,DeleteFlg,TabId) "
        "SELECT Aid,Title,DisplayId,Price,EndDataTime,Url,[Index],:o,DeleteFlg,TabId FROM T_BidData WHERE LoginId=:l"));
    copy.bindValue(QStringLiteral(":o"), OtherLogin);
    copy.bindValue(QStringLiteral(":l"), Buyer);
    return copy.exec();
}

inline void selectRows(TFrameBid *frame, const QStringList &aids)
{
    QItemSelectionModel *selection = frame->listView()->selectionModel();
    selection->clearSelection();
    for (const QString &aid : aids) {
        const QModelIndex i = frame->listView()->model()->index(frame->model()->findRow(BidColumn::Aid, aid), 0);
        selection->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selection->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
    }
}

// The five flags of a login's row of the auction, "" for unset.
inline QStringList flagsOf(const QString &login, const QString &aid)
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "SELECT FirstFlg,PaymentFlg,ReceiptFlg,EvaluationFlg,EndFlg FROM T_BidData WHERE LoginId=:l AND Aid=:a"));
    q.bindValue(QStringLiteral(":l"), login);
    q.bindValue(QStringLiteral(":a"), aid);
    Db::Exec(q);
    QStringList out;
    if (q.next())
        for (int i = 0; i < 5; ++i)
            out << q.value(i).toString();
    return out;
}

// The requests the double got for `path` (POSTs), oldest first.
inline QJsonArray postsTo(SiteDouble &site, const QString &path)
{
    QJsonArray out;
    for (const QJsonValue &p : site.posts())
        if (p.toObject().value(QStringLiteral("path")).toString() == path)
            out.append(p);
    return out;
}

inline QString field(const QJsonValue &post, const char *name)
{
    return post.toObject().value(QStringLiteral("fields")).toObject().value(QLatin1String(name)).toString();
}

// Form text arrives with CRLF line ends.
inline QString lf(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

template <typename W>
W *findWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *found = qobject_cast<W *>(w); found && found->isVisible())
            return found;
    return nullptr;
}

} // namespace PostingSupport
