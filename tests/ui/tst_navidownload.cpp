// The navi download as the main window runs it, against the site double: the
// shown rows and the selected rows, later downloads that bring only newer
// messages (and, after a failed message page, the whole auction), the
// clean-up of numbers stored twice, the navi counts "T(R)" of the list, the
// lines of the message list, and the stop that keeps the deals finished
// before it.
#include "WindowFixture.h"
#include "core/BidColumns.h"
#include "core/BidListModel.h"
#include "storage/Database.h"
#include "storage/NaviFolderTreeModel.h"
#include "ui/main/BidDownloadController.h"
#include "ui/main/FrameBid.h"
#include "ui/main/JobHome.h"
#include "ui/main/MainActions.h"
#include "ui/main/NaviPanelController.h"
#include "site/PasswordStore.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTreeView>

namespace {

const QString Buyer = QStringLiteral("buyer_1");

QString titleOf(const QString &aid)
{
    return QStringLiteral("落札品 ") + aid;
}

// A deal whose messages are sent by the buyer where `sent` says so, oldest first.
QJsonObject deal(const QString &aid, const QString &seller, const QList<bool> &sent,
                 const QJsonObject &extra = QJsonObject(), int procedureErrorAt = 0)
{
    QJsonArray navi;
    for (int k = 0; k < sent.size(); ++k) {
        QJsonObject m{{QStringLiteral("body"), QStringLiteral("%1 のメッセージ %2\n二行目").arg(aid).arg(k + 1)},
                      {QStringLiteral("sent"), sent.at(k)}};
        if (k + 1 == procedureErrorAt)
            m.insert(QStringLiteral("procedureError"), true);
        navi.append(m);
    }
    QJsonObject d = extra;
    d.insert(QStringLiteral("aid"), aid);
    d.insert(QStringLiteral("title"), titleOf(aid));
    d.insert(QStringLiteral("price"), QStringLiteral("2,000"));
    d.insert(QStringLiteral("endTime"), QStringLiteral("3月4日 21時0分"));
    d.insert(QStringLiteral("seller"), seller);
    d.insert(QStringLiteral("navi"), navi);
    return d;
}

QJsonObject site(const QJsonArray &won, int latencyMs = 0)
{
    const QJsonObject account{{QStringLiteral("id"), Buyer},
                              {QStringLiteral("password"), QStringLiteral("pw")},
                              {QStringLiteral("won"), won}};
    return QJsonObject{{QStringLiteral("accounts"), QJsonArray{account}},
                       {QStringLiteral("session"), Buyer},
                       {QStringLiteral("latencyMs"), latencyMs}};
}

// Five deals: n1 with two received of five, n2 without messages, n3 whose
// contact page has no list, n4 whose second message page fails (unless
// mended), n5 with two received.
QJsonArray fiveDeals(bool n4Fails)
{
    return {deal(QStringLiteral("n1"), QStringLiteral("seller_a"), {false, true, false, true, true}),
            deal(QStringLiteral("n2"), QStringLiteral("seller_b"), {}),
            deal(QStringLiteral("n3"), QStringLiteral("seller_c"), {false, true},
                 {{QStringLiteral("naviUnavailable"), true}}),
            deal(QStringLiteral("n4"), QStringLiteral("seller_d"), {false, true, false}, {}, n4Fails ? 2 : 0),
            deal(QStringLiteral("n5"), QStringLiteral("Seller_E"), {false, false})};
}

int storedMessages(const QString &aid)
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral("SELECT COUNT(*) FROM T_Navi WHERE Aid=:a AND LoginId=:l"));
    q.bindValue(QStringLiteral(":a"), aid);
    q.bindValue(QStringLiteral(":l"), Buyer);
    Db::Exec(q);
    return q.next() ? q.value(0).toInt() : -1;
}

} // namespace

class TestNaviDownloadWindow : public QObject
{
    Q_OBJECT
    std::unique_ptr<WindowFixture> m_f;

    TFormNavi &w() const { return *m_f->window; }
    JobHome &jobs() const { return w().Jobs(); }
    TFrameBid *mainFrame() const { return w().Widgets().FrameBidMain; }
    BidListModel *mainList() const { return mainFrame()->model(); }
    QString countOf(const QString &aid) const
    {
        const int row = mainList()->findRow(BidColumn::Aid, aid);
        return row < 0 ? QStringLiteral("-") : mainList()->row(row).sub[BidColumn::NaviCount];
    }

    // Opens the window on the double and downloads the won list.
    bool openWithDeals(const QJsonObject &fixture)
    {
        m_f = std::make_unique<WindowFixture>(fixture);
        if (!m_f->ok() || !m_f->open())
            return false;
        return runJob([&] { return w().Downloads().DownloadAll(); });
    }

    bool runJob(const std::function<bool()> &command) { return m_f->runJob(command); }
    bool trigger(QAction *action)
    {
        return runJob([action] {
            if (!action->isEnabled())
                return false;
            action->trigger();
            return true;
        });
    }
    void selectRows(const QStringList &aids)
    {
        QItemSelectionModel *selection = mainFrame()->listView()->selectionModel();
        selection->clearSelection();
        for (const QString &aid : aids) {
            const QModelIndex i = mainFrame()->listView()->model()->index(mainList()->findRow(BidColumn::Aid, aid), 0);
            selection->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    void post(const QString &aid, const QString &writer)
    {
        const QJsonObject o{{QStringLiteral("aid"), aid}, {QStringLiteral("writer"), writer},
                            {QStringLiteral("subject"), QStringLiteral("その他")},
                            {QStringLiteral("text"), QStringLiteral("追伸")}};
        int status = 0;
        m_f->site().request("POST", "/__double/navi", QJsonDocument(o).toJson(), &status);
        QCOMPARE(status, 200);
    }

private slots:
    void initTestCase() { PasswordStore::UseRunOnly(); }
    void cleanup() { m_f.reset(); }

    void firstAndLaterDownloads()
    {
        QVERIFY(openWithDeals(site(fiveDeals(true))));
        QCOMPARE(mainList()->rowCount(), 5);
        MainActions &a = w().Actions();

        // Without a selected row the selected-rows download says so.
        m_f->clearMessages();
        mainFrame()->listView()->selectionModel()->clearSelection();
        a.ActionNaviDownloadSelect->trigger();
        QCOMPARE(m_f->messages(), QStringList{QStringLiteral("行を選択してください")});
        QVERIFY(!jobs().Busy());

        // Every shown deal: a line per deal with new received messages, the
        // failed one named, the counts "T(R)".
        m_f->clearMessages();
        QVERIFY(trigger(a.ActionNaviDownloadShow));
        const QString procedure = QStringLiteral("n4：メッセージ取得時に正しい手順でアクセスされていません。というエラーが発生しました。"
                                                 "ブラウザでアクセスして確認してください。");
        QCOMPARE(m_f->messages(), (QStringList{QStringLiteral("ナビ情報ダウンロード開始…"),
                                               QStringLiteral("n1：") + titleOf(QStringLiteral("n1")) + QStringLiteral("：新着2件"),
                                               procedure,
                                               QStringLiteral("n5：") + titleOf(QStringLiteral("n5")) + QStringLiteral("：新着2件"),
                                               QStringLiteral("ナビ情報をダウンロード終了")}));
        QCOMPARE(countOf(QStringLiteral("n1")), QStringLiteral("5(2)"));
        QCOMPARE(countOf(QStringLiteral("n2")), QString());
        QCOMPARE(countOf(QStringLiteral("n3")), QString());
        QCOMPARE(countOf(QStringLiteral("n4")), QString());
        QCOMPARE(countOf(QStringLiteral("n5")), QStringLiteral("2(2)"));
        QCOMPARE(storedMessages(QStringLiteral("n4")), 0);   // none of a failed deal

        // The failing page answers again; three messages are posted on n1
        // (one by the seller); n5 has a number stored twice.
        QVERIFY(m_f->site().setFixture(site(fiveDeals(false))));
        post(QStringLiteral("n1"), QStringLiteral("seller_a"));
        post(QStringLiteral("n1"), Buyer);
        post(QStringLiteral("n1"), Buyer);
        QSqlQuery twice = Db::CreateQuery(QStringLiteral(
            "INSERT INTO T_Navi(Aid,WriteId,[Number],RecFlg,FolderID,LoginId,DisplayId) VALUES('n5','Seller_E',1,1,'000',:l,'Seller_E')"));
        twice.bindValue(QStringLiteral(":l"), Buyer);
        Db::Exec(twice);

        m_f->clearMessages();
        selectRows({QStringLiteral("n1"), QStringLiteral("n4"), QStringLiteral("n5")});
        QVERIFY(trigger(a.ActionNaviDownloadSelect));
        QCOMPARE(m_f->messages(),
                 (QStringList{QStringLiteral("n5：") + titleOf(QStringLiteral("n5")) + QStringLiteral(" ナビNo重複 取得前にナビを削除します(Seller_E)"),
                              QStringLiteral("ナビ情報ダウンロード開始…"),
                              QStringLiteral("n1：") + titleOf(QStringLiteral("n1")) + QStringLiteral("：新着1件"),
                              QStringLiteral("n4：") + titleOf(QStringLiteral("n4")) + QStringLiteral("：新着2件"),
                              QStringLiteral("n5：") + titleOf(QStringLiteral("n5")) + QStringLiteral("：新着2件"),
                              QStringLiteral("ナビ情報をダウンロード終了")}));
        QCOMPARE(countOf(QStringLiteral("n1")), QStringLiteral("8(3)"));
        QCOMPARE(countOf(QStringLiteral("n4")), QStringLiteral("3(2)"));
        QCOMPARE(countOf(QStringLiteral("n5")), QStringLiteral("2(2)"));
        QCOMPARE(storedMessages(QStringLiteral("n1")), 8);
        QCOMPARE(storedMessages(QStringLiteral("n4")), 3);
        QCOMPARE(storedMessages(QStringLiteral("n5")), 2);

        // The navi tab files them: seven unopened received messages.
        w().Widgets().PageControlMain->setCurrentWidget(w().Widgets().TabSheetNavi);
        NaviPanelController &navi = w().NaviPanel();
        QCOMPARE(navi.folders()->unopenedCount(QStringLiteral("000")), 7);
        QCOMPARE(navi.folders()->unopenedCount(QStringLiteral("001")), 0);
        QCOMPARE(w().StatusText(1), QStringLiteral("件数：7（未開封：7）"));
    }

    void stopKeepsTheDealsFinishedBeforeIt()
    {
        QJsonArray won;
        for (int k = 0; k < 30; ++k)
            won.append(deal(QStringLiteral("s%1").arg(k, 2, 10, QLatin1Char('0')), QStringLiteral("seller_s"), {false, true, false}));
        QVERIFY(openWithDeals(site(won, 60)));
        QCOMPARE(mainList()->rowCount(), 30);
        m_f->clearMessages();
        QString asked;
        jobs().Ask = [&](const QString &question) {
            asked = question;
            return true;
        };
        QVERIFY(runJob([&] {
            w().Actions().ActionNaviDownloadShow->trigger();
            QProgressBar *bar = w().Widgets().ProgressBar;
            if (!QTest::qWaitFor([&] { return jobs().Worker() && bar->maximum() == 30 && bar->value() >= 3; }, 30000))
                return false;
            w().Actions().MainMenuDataDownloadQuit->trigger();
            return true;
        }));
        QCOMPARE(asked, QStringLiteral("取引ナビダウンロードを中止しますか？"));
        QCOMPARE(m_f->messages().first(), QStringLiteral("ナビ情報ダウンロード開始…"));
        QCOMPARE(m_f->messages().last(), QStringLiteral("ナビ情報ダウンロードを中止しました"));

        // The deals of the list down to some point have all their messages,
        // the rest none; the counts show the same.
        QTest::qWait(500);   // nothing of the dropped worker arrives later
        int finished = 0;
        while (finished < 30 && storedMessages(mainList()->row(finished).sub[BidColumn::Aid]) == 3)
            ++finished;
        QVERIFY2(finished >= 3 && finished < 30, qPrintable(QString::number(finished)));
        for (int row = 0; row < 30; ++row) {
            const QString aid = mainList()->row(row).sub[BidColumn::Aid];
            QCOMPARE(storedMessages(aid), row < finished ? 3 : 0);
            QCOMPARE(countOf(aid), row < finished ? QStringLiteral("3(2)") : QString());
        }
        QCOMPARE(m_f->messages().size(), finished + 2);
        QVERIFY(!jobs().Busy());
        QVERIFY(w().Actions().ActionNaviDownloadShow->isEnabled());
    }
};

QTEST_MAIN(TestNaviDownloadWindow)
#include "tst_navidownload.moc"
