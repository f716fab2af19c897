// The windows that list stored data: the navi search window, an auction's
// navi list and the data viewer in both of its modes.
#include <QtTest>

#include "../storage/DealFixture.h"
#include "storage/NaviMessageListModel.h"
#include "ui/windows/FormAuctionNaviList.h"
#include "ui/windows/FormBidDataEtc.h"
#include "ui/windows/FormFindNavi.h"
#include "ui/windows/NaviHitsPane.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTreeView>

namespace {

// Stores a seller in T_DisplayMaster; the viewer test later reads s1's name and main mail back
// into its seller fields when a row of s1 is shown.
void seller(const QString &id, const QString &name, const QString &mail)
{
    DealFixture::insertRow(QStringLiteral("T_DisplayMaster"), {{QStringLiteral("Id"), id},
                                                               {QStringLiteral("Name"), name},
                                                               {QStringLiteral("MailMain"), mail}});
}

// Stores one navi message; the subject is derived from the number, so number 2 gives "件名2", and
// every message goes to folder "000". Received and opened set RecFlg and UnsealingFlg.
void naviMessage(const QString &aid, int number, const QString &login, bool received, bool opened,
                 const QString &text, const QString &writer)
{
    DealFixture::insertRow(QStringLiteral("T_Navi"), {{QStringLiteral("Aid"), aid},
                                                      {QStringLiteral("WriteId"), writer},
                                                      {QStringLiteral("Number"), number},
                                                      {QStringLiteral("Subject"), QStringLiteral("件名%1").arg(number)},
                                                      {QStringLiteral("Message"), text},
                                                      {QStringLiteral("RecFlg"), received},
                                                      {QStringLiteral("UnsealingFlg"), opened},
                                                      {QStringLiteral("FolderID"), QStringLiteral("000")},
                                                      {QStringLiteral("LoginId"), login}});
}

// Reads one column of every row and sorts the texts, so the comparison does not depend on the
// order the view lists its rows in.
QStringList aidsOf(const QAbstractItemModel *m, int column)
{
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, column).data().toString();
    out.sort();
    return out;
}

} // namespace

// Each test gets a fresh scratch database from init, so rows added by one test never reach the
// next; m_settings is a default settings object shared by all windows.
class TestFindWindows : public QObject
{
    Q_OBJECT
    std::unique_ptr<DealFixture::ScratchDatabase> m_db;
    MainWindowSettings m_settings;

private slots:
    // Fixture: a1 is the buyer's live auction of s1 with both flags set, a2 and a3 are the buyer's
    // deleted auctions, and a4 is deleted but belongs to login "other", so no buyer-only list may
    // show it.
    void init()
    {
        QVERIFY(DealFixture::OpenFresh(m_db));
        seller(QStringLiteral("s1"), QStringLiteral("山田"), QStringLiteral("yamada@example.jp"));
        seller(QStringLiteral("s2"), QStringLiteral("佐藤"), QStringLiteral("sato@example.jp"));
        using DealFixture::auction;
        auction(QStringLiteral("a1"), QStringLiteral("buyer"),
                {{QStringLiteral("DisplayId"), QStringLiteral("s1")}, {QStringLiteral("Price"), QStringLiteral("1200")},
                 {QStringLiteral("FirstFlg"), QStringLiteral("●")}, {QStringLiteral("EndFlg"), QStringLiteral("済")}});
        auction(QStringLiteral("a2"), QStringLiteral("buyer"),
                {{QStringLiteral("DisplayId"), QStringLiteral("s1")}, {QStringLiteral("DeleteFlg"), true},
                 {QStringLiteral("Price"), QStringLiteral("900")}});
        auction(QStringLiteral("a3"), QStringLiteral("buyer"),
                {{QStringLiteral("DisplayId"), QStringLiteral("s2")}, {QStringLiteral("DeleteFlg"), true}});
        auction(QStringLiteral("a4"), QStringLiteral("other"),
                {{QStringLiteral("DisplayId"), QStringLiteral("s1")}, {QStringLiteral("DeleteFlg"), true}});
        // The two a1 messages under buyer give the "2(1)" navi count checked for a1 in
        // viewerNaviCountAndFind.
        naviMessage(QStringLiteral("a1"), 1, QStringLiteral("buyer"), true, false, QStringLiteral("発送しました"), QStringLiteral("s1"));
        naviMessage(QStringLiteral("a1"), 2, QStringLiteral("buyer"), false, true, QStringLiteral("受け取りました"), QStringLiteral("buyer"));
        naviMessage(QStringLiteral("a2"), 1, QStringLiteral("buyer"), true, true, QStringLiteral("ご入金確認"), QStringLiteral("s1"));
        // Same auction and number as the first message but another login, so a search limited to
        // buyer misses it and a search over every login finds it.
        naviMessage(QStringLiteral("a1"), 1, QStringLiteral("other"), true, true, QStringLiteral("別ログインの発送"), QStringLiteral("s1"));
    }
    // Resetting the scratch database ends it before the next init opens a new one.
    void cleanup() { m_db.reset(); }

    // "発送" matches the buyer's "発送しました" and the other login's "別ログインの発送", so the hit count goes
    // from 1 to 2 when the login filter is cleared.
    void searchWindowListsTheHits()
    {
        TFormFindNavi w(QStringLiteral("buyer"), m_settings, 12);
        w.show();
        QCOMPARE(w.ComboBoxLoginId->currentText(), QStringLiteral("buyer"));
        w.EditMessage->setText(QStringLiteral("発送"));
        w.Search();
        QCOMPARE(w.Hits->model()->rowCount(), 1);
        QCOMPARE(w.StatusPanels[0]->text(), QStringLiteral("件数：1"));
        QCOMPARE(w.Hits->model()->message(0).title, QStringLiteral("title a1"));

        w.ComboBoxLoginId->setCurrentIndex(0);   // 指定なし: every login
        w.Search();
        QCOMPARE(w.Hits->model()->rowCount(), 2);

        QString error;
        // Replacing ShowError captures the caption instead of opening a box; with neither received
        // nor sent checked the search is refused before it touches the list.
        w.ShowError = [&](const QString &caption, const QString &) { error = caption; };
        w.CheckBoxReceived->setChecked(false);
        w.CheckBoxSent->setChecked(false);
        w.Search();
        QCOMPARE(error, QStringLiteral("検索条件エラー"));
        QCOMPARE(w.Hits->model()->rowCount(), 2);   // the list stays
        w.close();
    }

    // Esc while the hits are being listed: asked, and the rows found so far stay.
    void searchStoppedKeepsWhatItFound()
    {
        // 1200 extra buyer messages under one transaction, all matching "大量", give the search
        // enough rows to be stopped part-way.
        QSqlDatabase db = Db::MainConnection();
        db.transaction();
        for (int i = 0; i < 1200; ++i)
            naviMessage(QStringLiteral("b%1").arg(i), 1, QStringLiteral("buyer"), true, true,
                        QStringLiteral("大量 %1").arg(i), QStringLiteral("s2"));
        db.commit();
        TFormFindNavi w(QStringLiteral("buyer"), m_settings, 12);
        w.show();
        int asked = 0;
        w.Ask = [&](const QString &) {
            ++asked;
            return true;
        };
        // With no search running the stop command must not ask at all.
        w.ActionSearchStop->trigger();   // idle: nothing to stop
        QCOMPARE(asked, 0);
        w.EditMessage->setText(QStringLiteral("大量"));
        // The zero-delay timer fires only once Search serves events, so the stop arrives during
        // the listing; Ask returns true to confirm, and the rows found so far stay while the count
        // panel is left empty.
        QTimer::singleShot(0, &w, [&w] { w.ActionSearchStop->trigger(); });
        w.Search();
        QCOMPARE(asked, 1);
        QVERIFY(w.Hits->model()->rowCount() > 0);
        QVERIFY(w.Hits->model()->rowCount() < 1200);
        QCOMPARE(w.StatusPanels[0]->text(), QString());
        QVERIFY(!w.searching());
        w.close();
    }

    // a1 has its FirstFlg and EndFlg set and two buyer messages, so the address and end panels
    // show ●; a3 has no messages and no flags, yet every label is still shown.
    void auctionNaviListShowsTheFlags_data()
    {
        QTest::addColumn<QString>("aid");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("panels");
        QTest::newRow("two messages, two flags")
            << "a1" << 2 << QStringList{"住所：●", "支払：", "受取：", "評価：", "終了：●"};
        QTest::newRow("no messages still shows the labels")
            << "a3" << 0 << QStringList{"住所：", "支払：", "受取：", "評価：", "終了："};
    }
    void auctionNaviListShowsTheFlags()
    {
        QFETCH(QString, aid);
        QFETCH(int, rows);
        QFETCH(QStringList, panels);
        auto *w = new TFormAuctionNaviList(aid, QStringLiteral("題名"), QStringLiteral("buyer"), m_settings, 12);
        w->show();
        // The panels are filled after the window shows, so the check polls until the first one has
        // text.
        QTRY_COMPARE(w->StatusPanels[0]->text().isEmpty(), false);
        QCOMPARE(w->Hits->model()->rowCount(), rows);
        QStringList shown;
        for (QLabel *l : w->StatusPanels)
            shown << l->text();
        QCOMPARE(shown, panels);
        // Only with a message listed is there text for the memo to show.
        if (rows > 0)
            QTRY_VERIFY(!w->Hits->memo()->toPlainText().isEmpty());
        w->close();
    }

    // Deleted mode lists the buyer's deleted a2 and a3 but not a4 of the other login; seller mode
    // for s1 lists a1 and a2, again without a4.
    void viewerPerMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("sellerId");
        QTest::addColumn<QStringList>("aids");
        QTest::newRow("deleted auctions of the login") << int(ViewerRows::Deleted) << "" << QStringList{"a2", "a3"};
        QTest::newRow("every auction of the seller") << int(ViewerRows::OfSeller) << "s1" << QStringList{"a1", "a2"};
    }
    void viewerPerMode()
    {
        QFETCH(int, mode);
        QFETCH(QString, sellerId);
        QFETCH(QStringList, aids);
        auto *w = new TFormBidDataEtc(QStringLiteral("buyer"), ViewerRows(mode), sellerId, QStringLiteral("一覧"),
                                      m_settings, 12);
        w->show();
        QTRY_COMPARE(w->model()->rowCount(), aids.size());
        // The title is the given caption followed by the login in brackets.
        QCOMPARE(w->windowTitle(), QStringLiteral("一覧(buyer)"));
        QCOMPARE(aidsOf(w->model(), 1), aids);
        // Showing a2 fills the seller fields from s1's T_DisplayMaster row and lists a2's single
        // navi message, whose text the memo then shows.
        w->ShowRow(w->model()->findRow(BidColumn::Aid, QStringLiteral("a2")));
        QCOMPARE(w->EditSellerId->text(), QStringLiteral("s1"));
        QCOMPARE(w->EditSellerName->text(), QStringLiteral("山田"));
        QCOMPARE(w->EditSellerMail->text(), QStringLiteral("yamada@example.jp"));
        QCOMPARE(w->naviModel()->rowCount(), 1);
        QTRY_COMPARE(w->MemoNavi->toPlainText(), QStringLiteral("ご入金確認"));
        w->close();
    }

    // Seller mode for s1 gives a1 and a2; FindNext with "a2" typed must move the list's current
    // row onto a2.
    void viewerNaviCountAndFind()
    {
        auto *w = new TFormBidDataEtc(QStringLiteral("buyer"), ViewerRows::OfSeller, QStringLiteral("s1"),
                                      QStringLiteral("s1 取引一覧"), m_settings, 12);
        w->show();
        QTRY_COMPARE(w->model()->rowCount(), 2);
        const int a1 = w->model()->findRow(BidColumn::Aid, QStringLiteral("a1"));
        QCOMPARE(w->model()->row(a1).sub[BidColumn::NaviCount], QStringLiteral("2(1)"));
        w->EditFind->setText(QStringLiteral("a2"));
        w->FindNext(true);
        QCOMPARE(w->ListViewBid->currentIndex().row(), w->model()->findRow(BidColumn::Aid, QStringLiteral("a2")));
        w->close();
    }
};

QTEST_MAIN(TestFindWindows)
#include "tst_findwindows.moc"
