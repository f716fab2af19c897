#pragma once
// What the deal window tests share: a site with won auctions (winners tables
// included), a window opened on it with the won list downloaded, row
// selection by auction ID, stored values read back, and the answer to a
// message box the window opens itself.
#include "WindowFixture.h"
#include "core/BidListModel.h"
#include "storage/Database.h"
#include "ui/main/BidDownloadController.h"
#include "ui/main/FrameBid.h"
#include "ui/main/JobHome.h"

#include <QApplication>
#include <QJsonArray>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>

namespace DealWindow {

inline const QString Buyer = QStringLiteral("buyer_1");
inline const QString Other = QStringLiteral("buyer_2");

inline QJsonObject winner(const QString &id, const QString &quantity, const QString &price)
{
    return QJsonObject{ { QStringLiteral("id"), id },
                        { QStringLiteral("quantity"), quantity },
                        { QStringLiteral("price"), price },
                        { QStringLiteral("contact"), QStringLiteral("navi") } };
}

// Won auction "w<n>" sold by "seller_<n % 3>" for 1,000 yen; its item page
// lists `winners` (default: the seller with quantity 1 and the price).
inline QJsonObject won(int n, const QJsonArray &winners = QJsonArray(), bool withWinners = false)
{
    QJsonObject a{ { QStringLiteral("aid"), QStringLiteral("w%1").arg(n) },
                   { QStringLiteral("title"), QStringLiteral("落札品 %1").arg(n) },
                   { QStringLiteral("price"), QStringLiteral("1,000") },
                   { QStringLiteral("endTime"), QStringLiteral("12月%1日 21時3分").arg(1 + n % 28) },
                   { QStringLiteral("seller"), QStringLiteral("seller_%1").arg(n % 3) } };
    if (withWinners || !winners.isEmpty())
        a.insert(QStringLiteral("winners"), winners);
    return a;
}

inline QJsonObject account(const QString &id, const QJsonArray &list)
{
    return QJsonObject{ { QStringLiteral("id"), id },
                        { QStringLiteral("password"), QStringLiteral("pw-") + id },
                        { QStringLiteral("won"), list } };
}

// Auctions w<count> .. w1 won by buyer_1 (newest first), one by buyer_2,
// with buyer_1 logged in.
inline QJsonObject site(int count, const QJsonArray &extraWon = QJsonArray())
{
    QJsonArray list = extraWon;
    for (int n = count; n >= 1; --n)
        list.append(won(n));
    return QJsonObject{ { QStringLiteral("accounts"),
                          QJsonArray{ account(Buyer, list), account(Other, QJsonArray{ won(900) }) } },
                        { QStringLiteral("session"), Buyer } };
}

// Runs one command and waits until its job has ended.
inline bool runJob(JobHome &jobs, const std::function<bool()> &command)
{
    QSignalSpy ended(&jobs, &JobHome::ended);
    if (!command())
        return false;
    return (!ended.isEmpty() || ended.wait(60000)) && !jobs.Busy();
}

// Opens the window on `site` and downloads the won list into it;
// `beforeOpen` may write settings first.
inline bool openWithWonList(std::unique_ptr<WindowFixture> &f, const QJsonObject &site,
                            const std::function<void()> &beforeOpen = {})
{
    f = std::make_unique<WindowFixture>(site);
    if (!f->ok())
        return false;
    if (beforeOpen)
        beforeOpen();
    if (!f->open())
        return false;
    return runJob(f->window->Jobs(), [&] { return f->window->Downloads().DownloadAll(); });
}

inline QStringList column(const BidListModel *m, int subItem)
{
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->row(r).sub[size_t(subItem)];
    return out;
}

// Selects the rows of these auctions (and makes the last one current).
inline void selectAuctions(TFrameBid *frame, const QStringList &aids)
{
    QItemSelectionModel *sm = frame->listView()->selectionModel();
    sm->clearSelection();
    QModelIndex last;
    for (const QString &aid : aids) {
        for (int r = 0; r < frame->model()->rowCount(); ++r) {
            if (frame->model()->row(r).sub[BidColumn::Aid] != aid)
                continue;
            last = frame->model()->index(r, 0);
            sm->select(last, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    if (last.isValid())
        sm->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
}

// One stored column of the login's row(s) of an auction, "|"-joined in rowid order.
inline QString stored(const QString &columnName, const QString &aid, const QString &login = Buyer)
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral("SELECT %1 FROM T_BidData WHERE Aid=:a AND LoginId=:l ORDER BY rowid")
                                      .arg(columnName));
    q.bindValue(QStringLiteral(":a"), aid);
    q.bindValue(QStringLiteral(":l"), login);
    Db::Exec(q);
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out.join(QLatin1Char('|'));
}

// Closes the next message box the window opens and gives its text; made
// before the command that opens it. `whileOpen` runs first, with the box
// open (it may answer the box itself).
class NextBox
{
public:
    explicit NextBox(std::function<void(QMessageBox *)> whileOpen = {})
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this, whileOpen] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            m_text = box->text();
            m_title = box->windowTitle();
            m_timer.stop();
            if (whileOpen)
                whileOpen(box);
            if (box->isVisible())
                box->accept();
        });
        m_timer.start();
    }
    QString text() const { return m_text; }
    QString title() const { return m_title; }

private:
    QTimer m_timer;
    QString m_text;
    QString m_title;
};

} // namespace DealWindow
