// The detail download as the main window runs it, against the site double:
// quantities and prices of the selected rows and further winners added, an
// immediate purchase typed by the user, a page without its markers ending
// the download with what was read before stored, typed IDs that are refused,
// and a confirmed stop that stores nothing.
#include "DealWindowSupport.h"
#include "ui/main/DetailDownloadController.h"
#include "ui/main/MainActions.h"

using namespace DealWindow;

// Each test builds its own WindowFixture through openWithWonList, and cleanup() destroys it.
class TestDetailDownloadWindow : public QObject
{
    Q_OBJECT
    std::unique_ptr<WindowFixture> m_f;

    // Dereferences m_f, so it is valid only after openWithWonList has filled it.
    TFormNavi &w() const { return *m_f->window; }
    TFrameBid *main() const { return w().Widgets().FrameBidMain; }
    // Walks the main list in row order and collects, for each row whose Aid equals aid, the
    // caption when subItem < 0 or that sub column. An auction that gained a winner row gives two
    // entries, as w12 does below.
    QStringList rowsOf(const QString &aid, int subItem) const
    {
        QStringList out;
        for (int r = 0; r < main()->model()->rowCount(); ++r)
            if (main()->model()->row(r).sub[BidColumn::Aid] == aid)
                out << (subItem < 0 ? main()->model()->row(r).caption : main()->model()->row(r).sub[size_t(subItem)]);
        return out;
    }

private slots:
    // Puts the password store in its run-only mode once, before any window opens.
    void initTestCase() { PasswordStore::UseRunOnly(); }
    void cleanup() { m_f.reset(); }

    void selectedRowsGetQuantityAndPrice()
    {
        // w11 has one winner with quantity 3 and price "2,400". w12 has two winners, "seller_0"
        // and "buyer_x".
        const QJsonArray extra{ won(11, { winner(QStringLiteral("seller_2"), QStringLiteral("3"), QStringLiteral("2,400")) }),
                                won(12, { winner(QStringLiteral("seller_0"), QStringLiteral("1"), QStringLiteral("800")),
                                          winner(QStringLiteral("buyer_x"), QStringLiteral("2"), QStringLiteral("1,600")) }) };
        QVERIFY(openWithWonList(m_f, site(3, extra)));
        // No row selected: nothing starts.
        m_f->clearMessages();
        // With no row selected, nothing starts and the only message asks for a selection.
        QVERIFY(!w().Details().DownloadSelected());
        QCOMPARE(m_f->messages(), QStringList{ QStringLiteral("行を選択してください") });

        selectAuctions(main(), { QStringLiteral("w11"), QStringLiteral("w12") });
        QCOMPARE(w().StatusText(2), QStringLiteral("合計価格：2000"));
        m_f->clearMessages();
        // The lambda reports whether triggering the action started a job.
        QVERIFY(runJob(w().Jobs(), [&] {
            w().Actions().ActionBidDetailedDownload->trigger();
            return w().Jobs().Busy();
        }));
        QCOMPARE(m_f->messages(), (QStringList{ QStringLiteral("落札詳細データダウンロード開始…"),
                                                QStringLiteral("落札詳細データダウンロード終了") }));

        QCOMPARE(rowsOf(QStringLiteral("w11"), BidColumn::Quantity), QStringList{ QStringLiteral("3") });
        // The comma is dropped: "2,400" is stored and shown as "2400".
        QCOMPARE(rowsOf(QStringLiteral("w11"), BidColumn::Price), QStringList{ QStringLiteral("2400") });
        QCOMPARE(stored(QStringLiteral("Quantity"), QStringLiteral("w11")), QStringLiteral("3"));
        QCOMPARE(stored(QStringLiteral("Price"), QStringLiteral("w11")), QStringLiteral("2400"));
        // A further winner of w12: a row of its own at the auction's place.
        QCOMPARE(stored(QStringLiteral("DisplayId"), QStringLiteral("w12")), QStringLiteral("seller_0|buyer_x"));
        QCOMPARE(stored(QStringLiteral("Quantity"), QStringLiteral("w12")), QStringLiteral("1|2"));
        QCOMPARE(stored(QStringLiteral("Price"), QStringLiteral("w12")), QStringLiteral("800|1600"));
        // Column -1 gives the captions. The added row takes the same place caption as the
        // auction's first row.
        const QStringList places = rowsOf(QStringLiteral("w12"), -1);
        QCOMPARE(places.size(), 2);
        QCOMPARE(places.at(0), places.at(1));
        QCOMPARE(rowsOf(QStringLiteral("w12"), BidColumn::Title),
                 (QStringList{ QStringLiteral("落札品 12"), QStringLiteral("落札品 12") }));
        // Rows not asked for stay as they were; the selected total follows the new prices.
        QCOMPARE(rowsOf(QStringLiteral("w1"), BidColumn::Quantity), QStringList{ QString() });
        // 3200 is 2400 for w11 plus 800 for w12's first row. The added row for buyer_x is not
        // counted in the selected total.
        QCOMPARE(w().StatusText(2), QStringLiteral("合計価格：3200"));
    }

    void immediatePurchase_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("addedTitle");
        // An ideographic space, full-width ｐ１ and an ordinary space. The row expects p1's title,
        // so the text is read as "p1".
        QTest::newRow("blanks and full-width letters") << QStringLiteral("\u3000\uFF50\uFF11 ")
                                                       << QStringList{ QStringLiteral("即決出品終了データダウンロード開始…"),
                                                                       QStringLiteral("落札詳細データダウンロード終了") }
                                                       << QStringLiteral("即決の品");
        // p2 has no winners table. Its download ends with a message and adds no row.
        QTest::newRow("page without winners table")
            << QStringLiteral("p2")
            << QStringList{ QStringLiteral("即決出品終了データダウンロード開始…"), QStringLiteral("p2：落札者がいません"),
                            QStringLiteral("落札詳細データダウンロード終了") }
            << QString();
        // Only blanks: the ID is refused before any download starts.
        QTest::newRow("only blanks") << QStringLiteral(" \u3000")
                                     << QStringList{ QStringLiteral("入力されたオークションIDは不正です") } << QString();
    }
    void immediatePurchase()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, messages);
        QFETCH(QString, addedTitle);
        QJsonObject s = site(2);
        QJsonObject p1 = won(0, { winner(QStringLiteral("seller_9"), QStringLiteral("1"), QStringLiteral("5,000")) });
        p1.insert(QStringLiteral("aid"), QStringLiteral("p1"));
        p1.insert(QStringLiteral("title"), QStringLiteral("即決の品"));
        QJsonObject p2 = won(0, QJsonArray(), true);
        p2.insert(QStringLiteral("aid"), QStringLiteral("p2"));
        s.insert(QStringLiteral("auctions"), QJsonArray{ p1, p2 });
        QVERIFY(openWithWonList(m_f, s));
        const int before = main()->model()->rowCount();
        // Stands in for the user: it gives the current value of typed and answers OK. typed is
        // captured by reference, so a later change is picked up.
        w().Details().AskAuctionId = [&](QString *answer) {
            *answer = typed;
            return true;
        };
        m_f->clearMessages();
        // The result is not checked here because the blanks row starts no job.
        runJob(w().Jobs(), [&] { return w().Details().DownloadPromptDecision(); });
        QVERIFY(!w().Jobs().Busy());
        QCOMPARE(m_f->messages(), messages);
        if (addedTitle.isEmpty()) {
            QCOMPARE(main()->model()->rowCount(), before);
            return;
        }
        QCOMPARE(main()->model()->rowCount(), before + 1);
        // A row from an immediate purchase gets place -1, both as its caption and as the stored
        // [Index].
        QCOMPARE(rowsOf(QStringLiteral("p1"), -1), QStringList{ QStringLiteral("-1") });
        QCOMPARE(rowsOf(QStringLiteral("p1"), BidColumn::Title), QStringList{ addedTitle });
        QCOMPARE(rowsOf(QStringLiteral("p1"), BidColumn::Price), QStringList{ QStringLiteral("5000") });
        QCOMPARE(stored(QStringLiteral("[Index]"), QStringLiteral("p1")), QStringLiteral("-1"));

        // Read again: still one row. An auction of the won list is refused.
        QVERIFY(runJob(w().Jobs(), [&] { return w().Details().DownloadPromptDecision(); }));
        QCOMPARE(rowsOf(QStringLiteral("p1"), -1).size(), 1);
        typed = QStringLiteral("w1");
        m_f->clearMessages();
        NextBox box;
        // w1 is already in the won list. The prompt refuses it with a box, starts no job and logs
        // nothing.
        QVERIFY(!w().Details().DownloadPromptDecision());
        QCOMPARE(box.title(), QStringLiteral("終了済み"));
        QCOMPARE(box.text(), QStringLiteral("既に終了しているオークションです。処理を中止します。"));
        QVERIFY(!w().Jobs().Busy());
        QVERIFY(m_f->messages().isEmpty());
    }

    // The second auction's page lacks its markers: the download ends there;
    // what the first gave is stored, the third is not read.
    void pageWithoutMarkersEndsTheDownload()
    {
        QJsonObject s = site(3);
        // w2's page is replaced by one without the markers the reader looks for.
        s.insert(QStringLiteral("pages"),
                 QJsonObject{ { QStringLiteral("/jp/auction/w2"), QStringLiteral("<html>混雑しています</html>") } });
        QVERIFY(openWithWonList(m_f, s));
        selectAuctions(main(), { QStringLiteral("w3"), QStringLiteral("w2"), QStringLiteral("w1") });
        m_f->clearMessages();
        QVERIFY(runJob(w().Jobs(), [&] { return w().Details().DownloadSelected(); }));
        QCOMPARE(m_f->messages(), (QStringList{ QStringLiteral("落札詳細データダウンロード開始…"),
                                                QStringLiteral("w2：落札者情報が見つかりません。処理を中止します。"
                                                               "ページが想定した内容ではありませんでした（サイトが変わった可能性があります）。"
                                                               "ブラウザでサイトを確認してください。"),
                                                QStringLiteral("落札詳細データダウンロード終了") }));
        // w3 was read and stored before w2 stopped the download, and w1 was never read.
        QCOMPARE(stored(QStringLiteral("Quantity"), QStringLiteral("w3")), QStringLiteral("1"));
        QCOMPARE(rowsOf(QStringLiteral("w3"), BidColumn::Quantity), QStringList{ QStringLiteral("1") });
        QCOMPARE(stored(QStringLiteral("Quantity"), QStringLiteral("w2")), QString());
        QCOMPARE(stored(QStringLiteral("Quantity"), QStringLiteral("w1")), QString());
        // w2 keeps the price it already had. Only the quantity, which the detail page supplies,
        // stays empty.
        QCOMPARE(stored(QStringLiteral("Price"), QStringLiteral("w2")), QStringLiteral("1000"));
    }

    void stopConfirmedStoresNothing()
    {
        QJsonObject s = site(12);
        QVERIFY(openWithWonList(m_f, s));
        // The latency is set after the list has opened, so only the detail download is slowed.
        // That leaves time to stop it part-way.
        s.insert(QStringLiteral("latencyMs"), 250);
        QVERIFY(m_f->site().setFixture(s));
        QStringList all;
        for (int n = 1; n <= 12; ++n)
            all << QStringLiteral("w%1").arg(n);
        selectAuctions(main(), all);
        QString asked;
        // Records the stop question and confirms it.
        w().Jobs().Ask = [&](const QString &question) {
            asked = question;
            return true;
        };
        m_f->clearMessages();
        // dropped becomes null once the worker object is deleted.
        QPointer<JobWorker> dropped;
        QVERIFY(runJob(w().Jobs(), [&] {
            // The stop is sent only once a worker exists, so it reaches a running download.
            if (!w().Details().DownloadSelected() || !QTest::qWaitFor([&] { return w().Jobs().Worker(); }, 20000))
                return false;
            dropped = w().Jobs().Worker();
            w().Actions().MainMenuDataDownloadQuit->trigger();
            return true;
        }));
        QCOMPARE(asked, QStringLiteral("落札詳細データダウンロードを中止しますか？"));
        QCOMPARE(m_f->messages(), (QStringList{ QStringLiteral("落札詳細データダウンロード開始…"),
                                                QStringLiteral("落札詳細データ取得を中止しました") }));
        // Nothing of the dropped worker arrives later: it is deleted once it
        // has ended and everything it sent is delivered.
        QTRY_VERIFY_WITH_TIMEOUT(dropped.isNull(), 30000);
        // None of the twelve auctions was stored, not even those read before the stop.
        for (const QString &aid : all)
            QCOMPARE(stored(QStringLiteral("Quantity"), aid), QString());
        // Still two messages after the worker is gone: nothing it sent arrived late.
        QCOMPARE(m_f->messages().size(), 2);
        // The action is enabled again, so a new download can start.
        QVERIFY(w().Actions().ActionBidDetailedDownload->isEnabled());
    }
};

QTEST_MAIN(TestDetailDownloadWindow)
#include "tst_detaildownloadwindow.moc"
