// Navi posting through the real browser page against the site double: a
// reply posted once with its text, subject and encoding as typed, the flags
// of that login only, the follow-up download storing the new message; every
// failure status; a stop before and after the posting button; bad input that
// posts nothing; a batch from the navi template tree posting once per seller.
#include "PostingSupport.h"
#include "storage/NaviTemplateTable.h"
#include "ui/main/JobHome.h"
#include "ui/main/NaviDownloadController.h"
#include "ui/main/NaviPanelController.h"
#include "ui/main/PostBatches.h"
#include "ui/main/PostController.h"
#include "ui/windows/FormNaviMessage.h"
#include "ui/main/MainActions.h"
#include "ui/windows/FormReply.h"
#include "site/PasswordStore.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTreeWidget>

using namespace PostingSupport;

namespace {

// Path of the site double's final posting request; each test counts the requests the double saw
// here, so a count of 0 means nothing reached the site.
const QString Submit = QStringLiteral("/jp/config/contact_submit");

// Three deals, each with its own seller, so a batch over all three posts to each deal in turn.
QJsonArray threeDeals()
{
    return {deal(QStringLiteral("a1"), QStringLiteral("seller_a")), deal(QStringLiteral("a2"), QStringLiteral("seller_b")),
            deal(QStringLiteral("a3"), QStringLiteral("seller_c"))};
}

// Counts the Buyer's T_Navi rows for the auction with RecFlg 0 whose text equals the given text,
// which is how the tests see that a sent message was stored.
int storedWithText(const QString &aid, const QString &text)
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "SELECT COUNT(*) FROM T_Navi WHERE Aid=:a AND LoginId=:l AND RecFlg=0 AND Message=:m"));
    q.bindValue(QStringLiteral(":a"), aid);
    q.bindValue(QStringLiteral(":l"), Buyer);
    // Stored messages keep the site's CRLF line ends.
    q.bindValue(QStringLiteral(":m"), QString(text).replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    Db::Exec(q);
    // A query that yields no row returns -1, so it cannot be mistaken for a count of 0.
    return q.next() ? q.value(0).toInt() : -1;
}

} // namespace

// Each slot opens its own main window and site double through m_f, and cleanup() tears them down,
// so no test sees another's posts, flags or windows.
class TestNaviPosting : public QObject
{
    Q_OBJECT
    std::unique_ptr<WindowFixture> m_f;
    // Error boxes the reply windows would show, kept as "caption|text" through the ShowError hook
    // so nothing modal blocks the test; cleared in cleanup().
    QStringList m_boxes;

    // Dereferences the fixture's window, so it may be called only after open() has succeeded.
    TFormNavi &w() const { return *m_f->window; }
    TFrameBid *frame() const { return w().Widgets().FrameBidMain; }

    // A reply window on the auction's first message, its questions answered OK.
    TFormReply *openReply(const QString &aid)
    {
        NaviMessageWindowData data;
        data.loginId = Buyer;
        data.title = QStringLiteral("落札品 ") + aid;
        data.auctionId = aid;
        // The seller is read from the bid list row whose Aid matches, so the auction must be one
        // of the opened deals.
        data.sellerId = frame()->model()->row(frame()->model()->findRow(BidColumn::Aid, aid)).sub[BidColumn::DisplayId];
        data.number = 1;
        data.message = aid + QStringLiteral(" の連絡 1");
        w().OpenReplyWindow(data, true);
        // Returns null when no reply window appeared; every caller checks it with QVERIFY.
        auto *reply = findWindow<TFormReply>();
        if (reply) {
            reply->Ask = [](const QString &) { return true; };
            reply->ShowError = [this](const QString &caption, const QString &text) { m_boxes << caption + QLatin1Char('|') + text; };
        }
        return reply;
    }

    // Types, sends and waits until the post (and its follow-up download) is over.
    bool send(TFormReply *reply, int subject, const QString &text)
    {
        // The subject argument is the id of the SubjectGroup button to check.
        reply->SubjectGroup->button(subject)->setChecked(true);
        reply->MemoMessage->setPlainText(text);
        // A confirmed post deletes the window, so the wait below reads it only through this guard.
        QPointer<TFormReply> guard(reply);
        reply->Send();
        // The post is over once the window is gone, or is no longer sending and can send again,
        // and neither the jobs nor the post controller are busy. The last two cover the follow-up
        // download. The result tells only that the post ended in time, not that it succeeded.
        return QTest::qWaitFor([&] {
            return (!guard || (!guard->Sending() && guard->ActionSend->isEnabled())) && !w().Jobs().Busy()
                && !w().Posts().Sending();
        }, 60000);
    }

    // Opens the three deals on a double with `switches` and runs a batch of
    // one greeting to their three sellers until it has ended.
    bool greetThreeSellers(const QJsonObject &switches)
    {
        if (!open(m_f, site(threeDeals(), switches)))
            return false;
        QString error;
        NaviTemplateContent content;
        // Subject 4 is used only because the batch needs some subject; these tests check which
        // deals were posted, not the subject.
        content.subject = 4;
        content.message = QStringLiteral("よろしくお願いします。");
        // The template is saved at the top level under the name that StartNaviBatch is given
        // below.
        if (!NaviTemplateTable().AddTemplate(NaviTemplateTable::TopLevelId(), QStringLiteral("挨拶"), content, nullptr,
                                             &error))
            return false;
        selectRows(frame(), {QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3")});
        w().Batches().Ask = [](const QString &) { return true; };
        // Messages are cleared so the callers' contains() checks see only this batch's lines.
        m_f->clearMessages();
        // The wait runs only if the batch actually started; otherwise this returns false at once.
        return w().Batches().StartNaviBatch(QStringLiteral("挨拶"))
            && QTest::qWaitFor([&] { return !w().Jobs().Busy() && !w().Posts().Sending(); }, 60000);
    }

private slots:
    void initTestCase() { PasswordStore::UseRunOnly(); }
    void cleanup()
    {
        // Windows are held by QPointer because one deletion can destroy another window, and
        // deleting a null QPointer does nothing.
        QList<QPointer<TFormReply>> replies;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *reply = qobject_cast<TFormReply *>(top))
                replies << reply;
        qDeleteAll(replies);
        // The fixture is dropped after the reply windows, so no reply window outlives the main
        // window it was opened from.
        m_f.reset();
        m_boxes.clear();
    }

    void replyPostedOnceWithFlagsAndFollowUp()
    {
        QVERIFY(open(m_f, site(threeDeals())));
        TFormReply *reply = openReply(QStringLiteral("a2"));
        QVERIFY(reply);
        // The title is "返信：" followed by the title given in openReply.
        QCOMPARE(reply->windowTitle(), QStringLiteral("返信：落札品 a2"));
        QCOMPARE(reply->ListViewNavi->topLevelItemCount(), 0);  // not downloaded yet
        reply->CheckBoxFlg[1]->setChecked(true);  // paid
        // Quotes, backslashes and markup stay text on their way into the page.
        const QString text = QStringLiteral("お世話になります。\n本日入金しました。～よろしくお願いします。\n"
                                            "'); alert(1); // \"</textarea>\\ ${x}");
        QPointer<TFormReply> guard(reply);
        m_f->clearMessages();
        // Subject 2 is expected to arrive as "2" in the subject field.
        QVERIFY(send(reply, 2, text));
        QVERIFY(!guard);  // a confirmed post closes the window
        // ... and says so in the main window, as a batch does.
        QVERIFY(m_f->messages().contains(QStringLiteral("a2：送信完了(seller_b)")));

        const QJsonArray posts = postsTo(m_f->site(), Submit);
        QCOMPARE(posts.size(), 1);
        // Apart from line ends, which lf() evens out, the body must match the typed text exactly,
        // including the quotes, backslashes and markup.
        QCOMPARE(lf(field(posts.at(0), "body")), text);
        QCOMPARE(field(posts.at(0), "subject"), QStringLiteral("2"));
        QCOMPARE(field(posts.at(0), "aID"), QStringLiteral("a2"));
        QCOMPARE(posts.at(0).toObject().value(QStringLiteral("account")).toString(), Buyer);
        // The form goes out in the page's encoding (EUC-JP): "入" is C6 FE.
        QVERIFY(posts.at(0).toObject().value(QStringLiteral("body")).toString().contains(QStringLiteral("%C6%FE")));

        // Index 1 is the flag checked above. The next three lines show that it was set only for
        // this login and auction, and that index 0 stayed empty.
        QCOMPARE(flagsOf(Buyer, QStringLiteral("a2")).value(1), QStringLiteral("●"));
        QCOMPARE(flagsOf(Buyer, QStringLiteral("a2")).value(0), QString());
        QCOMPARE(flagsOf(OtherLogin, QStringLiteral("a2")).value(1), QString());
        QCOMPARE(flagsOf(Buyer, QStringLiteral("a1")).value(1), QString());
        const int row = frame()->model()->findRow(BidColumn::Aid, QStringLiteral("a2"));
        // The flag also reaches the bid list row, not only the stored flags.
        QCOMPARE(frame()->model()->row(row).sub[BidColumn::PaymentFlg], QStringLiteral("●"));
        // The follow-up download stored the sent message.
        QCOMPARE(storedWithText(QStringLiteral("a2"), text), 1);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("aid");
        QTest::addColumn<QJsonObject>("switches");
        QTest::addColumn<int>("submits");
        // In each row exactly one of listed and boxed is non-empty, and it decides which of the
        // two checks failures() makes.
        QTest::addColumn<QString>("listed");    // the window's last line; empty: a box
        QTest::addColumn<QString>("boxed");

        // Past the posting button nothing is "not posted": the site may hold it.
        QTest::newRow("result page without the completion text")
            << "a1" << QJsonObject{{QStringLiteral("naviResultFails"), true}} << 1 << QString()
            << QStringLiteral("送信エラー|送信できたかどうか確認できませんでした。");
        // Zero submits: the failure is found before the final request, so the window says plainly
        // that nothing was sent.
        QTest::newRow("confirmation page without the posting button")
            << "a1" << QJsonObject{{QStringLiteral("naviConfirmNoButton"), true}} << 0
            << QStringLiteral("確認ページに投稿ボタンがありません。送信していません。") << QString();
        QTest::newRow("connection dropped after the posting button")
            << "a1" << QJsonObject{{QStringLiteral("naviDropAfterPost"), true}} << 1 << QString()
            << QStringLiteral("送信エラー|送信できたかどうか確認できませんでした。");
        // a3 is the deal that failures() marks naviUnavailable, so its contact page lacks the form
        // without any switch.
        QTest::newRow("contact page without the form")
            << "a3" << QJsonObject() << 0
            << QStringLiteral("取引ナビの投稿フォームが見つかりません。送信していません。") << QString();
    }

    void failures()
    {
        QFETCH(QString, aid);
        QFETCH(QJsonObject, switches);
        QFETCH(int, submits);
        QFETCH(QString, listed);
        QFETCH(QString, boxed);
        QJsonArray deals = threeDeals();
        // Only the third deal gets the flag, which the a3 row of the data relies on.
        QJsonObject third = deals.at(2).toObject();
        third.insert(QStringLiteral("naviUnavailable"), true);
        deals.replace(2, third);
        QVERIFY(open(m_f, site(deals, switches)));
        TFormReply *reply = openReply(aid);
        QVERIFY(reply);
        // Flag 0 is checked so that the last line can show that a post without confirmation sets
        // no flag.
        reply->CheckBoxFlg[0]->setChecked(true);
        QVERIFY(send(reply, 1, QStringLiteral("住所をお知らせします。")));

        QCOMPARE(postsTo(m_f->site(), Submit).size(), submits);
        // After any failure the window stays usable: it is not sending, the editor can be written
        // to, and the typed text is still there.
        QVERIFY(!reply->Sending());
        QVERIFY(reply->MemoMessage->isEnabled() && !reply->MemoMessage->isReadOnly());
        QCOMPARE(reply->MemoMessage->toPlainText(), QStringLiteral("住所をお知らせします。"));
        if (listed.isEmpty()) {
            QCOMPARE(m_boxes.size(), 1);
            QVERIFY2(m_boxes.first().startsWith(boxed), qPrintable(m_boxes.first()));
        } else {
            QVERIFY(m_boxes.isEmpty());
            QCOMPARE(reply->ListBoxMessage->item(reply->ListBoxMessage->count() - 1)->text(), listed);
        }
        // No confirmed post: no flag.
        QCOMPARE(flagsOf(Buyer, aid).value(0), QString());
    }

    void badInputPostsNothing_data()
    {
        QTest::addColumn<int>("subject");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("listed");
        // Subject 0 means no subject is chosen; badInputPostsNothing() then bypasses send().
        QTest::newRow("no subject") << 0 << QStringLiteral("本文") << QStringLiteral("件名が選択されていません");
        // Text of only whitespace and a newline counts as empty.
        QTest::newRow("empty text") << 1 << QStringLiteral("  \n") << QStringLiteral("本文が入力されていません");
        // The expected message contains the refused character itself.
        QTest::newRow("emoji") << 1 << QStringLiteral("ありがとう😀") << QStringLiteral("😀");
        // 2001 characters, one over the 2000 the message names.
        QTest::newRow("longer than the form takes") << 1 << QString(2001, QChar(0x3042))
                                                    << QStringLiteral("本文が長すぎます（2000文字まで）。送信していません。");
    }

    void badInputPostsNothing()
    {
        QFETCH(int, subject);
        QFETCH(QString, text);
        QFETCH(QString, listed);
        QVERIFY(open(m_f, site(threeDeals())));
        TFormReply *reply = openReply(QStringLiteral("a1"));
        QVERIFY(reply);
        // Flag 4 is checked so that the last line can show that refused input sets no flag.
        reply->CheckBoxFlg[4]->setChecked(true);
        // With no subject, send() is not used, since it would check a SubjectGroup button; the
        // text is set and Send() is called directly, and nothing is waited for.
        if (subject == 0) {
            reply->MemoMessage->setPlainText(text);
            reply->Send();
        } else {
            QVERIFY(send(reply, subject, text));
        }
        // An empty list gives an empty string, so the check below fails with its message instead
        // of reading a missing item.
        const QString last = reply->ListBoxMessage->count() ? reply->ListBoxMessage->item(reply->ListBoxMessage->count() - 1)->text() : QString();
        QVERIFY2(last.contains(listed), qPrintable(last));
        QCOMPARE(postsTo(m_f->site(), Submit).size(), 0);
        QCOMPARE(flagsOf(Buyer, QStringLiteral("a1")).value(4), QString());
    }

    void stopBeforeThePostingButtonPostsNothing()
    {
        // 300 ms of latency per request keeps the post running long enough for the stop below to
        // land before the final request.
        QVERIFY(open(m_f, site(threeDeals(), {{QStringLiteral("latencyMs"), 300}})));
        TFormReply *reply = openReply(QStringLiteral("a1"));
        QVERIFY(reply);
        reply->SubjectGroup->button(4)->setChecked(true);
        reply->MemoMessage->setPlainText(QStringLiteral("止める投稿"));
        reply->Send();
        // The reply window's stop is enabled only while the post can still be stopped.
        QVERIFY(QTest::qWaitFor([&] { return reply->Sending() && reply->ActionStop->isEnabled(); }, 20000));
        reply->StopSending();
        QVERIFY(QTest::qWaitFor([&] { return !reply->Sending() && !w().Jobs().Busy(); }, 30000));
        // The stop is reported as the window's last list line, nothing reached the site, and
        // sending is possible again.
        QCOMPARE(reply->ListBoxMessage->item(reply->ListBoxMessage->count() - 1)->text(), QStringLiteral("送信を中止しました"));
        QCOMPARE(postsTo(m_f->site(), Submit).size(), 0);
        QVERIFY(reply->ActionSend->isEnabled());
    }

    void stopAfterThePostingButtonLetsThePostFinishOnce()
    {
        // The same latency makes it possible to catch the moment after the final request is under
        // way.
        QVERIFY(open(m_f, site(threeDeals(), {{QStringLiteral("latencyMs"), 300}})));
        TFormReply *reply = openReply(QStringLiteral("a1"));
        QVERIFY(reply);
        QPointer<TFormReply> guard(reply);
        reply->SubjectGroup->button(3)->setChecked(true);
        reply->MemoMessage->setPlainText(QStringLiteral("受け取りました"));
        reply->Send();
        // Past the point of no return the reply window's stop is off; the
        // main window's stop, confirmed, lets the post finish.
        QVERIFY(QTest::qWaitFor([&] { return guard && guard->Sending() && !guard->ActionStop->isEnabled(); }, 30000));
        // The main window's stop asks for confirmation; answering yes keeps the test from
        // blocking.
        w().Jobs().Ask = [](const QString &) { return true; };
        w().Jobs().Stop();
        // A null guard means the post was confirmed and its window closed, so the stop did not
        // cancel the request already sent.
        QVERIFY(QTest::qWaitFor([&] { return !guard && !w().Jobs().Busy() && !w().Posts().Sending(); }, 30000));
        QCOMPARE(postsTo(m_f->site(), Submit).size(), 1);
    }

    // The template's text goes out as it is: batches never carry the footer
    // (the footer setting is on, as it is by default).
    void batchPostsOncePerSeller()
    {
        // Two rows of seller_a: the one with more messages gets the post.
        QJsonArray deals = threeDeals();
        // a4 shares seller_a with a1; going by the comment above, the extra argument is what makes
        // a4 the one posted to.
        deals.append(deal(QStringLiteral("a4"), QStringLiteral("seller_a"), 3));
        // a5 is not among the selected rows below, so it is never posted to.
        deals.append(deal(QStringLiteral("a5"), QStringLiteral("seller_d"), 0));
        QVERIFY(open(m_f, site(deals)));
        // Navi counts as a download leaves them.
        QVERIFY(m_f->runJob([&] { return w().NaviDownloads().DownloadShown(); }));
        QString error;
        NaviTemplateContent content;
        content.subject = 1;
        // Placeholders are filled per deal; for a4 this gives "seller_a様 落札しました（a4）。", as the body
        // check below expects.
        content.message = QStringLiteral("%id%様 落札しました（%aid%）。");
        // Only flag 0 is set, and the checks below read index 0.
        content.flags = {true, false, false, false, false};
        QVERIFY(NaviTemplateTable().AddTemplate(NaviTemplateTable::TopLevelId(), QStringLiteral("ご挨拶"), content, nullptr, &error));

        selectRows(frame(), {QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3"), QStringLiteral("a4")});
        w().Batches().Ask = [](const QString &) { return true; };
        m_f->clearMessages();
        QVERIFY(w().Batches().StartNaviBatch(QStringLiteral("ご挨拶")));
        // The batch, then the download of the posted deals.
        QVERIFY(QTest::qWaitFor([&] {
            // Waiting for the download's end message, not only for idle jobs, covers the download
            // that starts after the batch.
            return !w().Jobs().Busy() && m_f->messages().contains(QStringLiteral("ナビ情報をダウンロード終了"));
        }, 60000));

        const QJsonArray posts = postsTo(m_f->site(), Submit);
        QCOMPARE(posts.size(), 3);
        QStringList aids;
        for (const QJsonValue &p : posts)
            aids << field(p, "aID");
        // Posting order is a4, a2, a3, so a1 is skipped because a4 was posted for the same seller.
        QCOMPARE(aids, (QStringList{QStringLiteral("a4"), QStringLiteral("a2"), QStringLiteral("a3")}));
        QCOMPARE(lf(field(posts.at(0), "body")), QStringLiteral("seller_a様 落札しました（a4）。"));
        QCOMPARE(flagsOf(Buyer, QStringLiteral("a4")).value(0), QStringLiteral("●"));
        // a1 was not posted to, yet it gets the flag because its seller was.
        QCOMPARE(flagsOf(Buyer, QStringLiteral("a1")).value(0), QStringLiteral("●"));  // same seller, listed
        QCOMPARE(flagsOf(OtherLogin, QStringLiteral("a4")).value(0), QString());
        QVERIFY(m_f->messages().contains(QStringLiteral("取引ナビ一括送信終了")));
        QCOMPARE(storedWithText(QStringLiteral("a3"), QStringLiteral("seller_c様 落札しました（a3）。")), 1);
    }

    // A deal whose page breaks off is not posted; the deals after it still are.
    void batchGoesOnPastAFailedPage()
    {
        // The double breaks off a2's contact page in the middle of its body, so a2 is never
        // posted.
        QVERIFY(greetThreeSellers({{QStringLiteral("faults"), QJsonObject{{QStringLiteral("/jp/show/contact?aID=a2"),
                                                                            QStringLiteral("resetMidBody")}}}}));
        QStringList aids;
        for (const QJsonValue &p : postsTo(m_f->site(), Submit))
            aids << field(p, "aID");
        // The aids are sorted because only which deals were posted is checked here, not the order.
        aids.sort();
        QCOMPARE(aids, (QStringList{QStringLiteral("a1"), QStringLiteral("a3")}));
        QVERIFY(m_f->messages().contains(QStringLiteral("a3：送信完了(seller_c)")));
    }

    void batchGoesOnPastAnExpiredSessionWithoutPosting()
    {
        // The double ends the session after one post, so every later deal finds no form and only
        // a1 is posted.
        QVERIFY(greetThreeSellers({{QStringLiteral("expireAfterPosts"), 1}}));
        QCOMPARE(postsTo(m_f->site(), Submit).size(), 1);
        const QStringList lines = m_f->messages();
        QVERIFY(lines.contains(QStringLiteral("a1：送信完了(seller_a)")));
        QVERIFY(lines.contains(QStringLiteral("a2(seller_b)：取引ナビの投稿フォームが見つかりません。送信していません。")));
    }

    void messageWindowOpensTheReplyWindowInItsPlace()
    {
        QVERIFY(open(m_f, site(threeDeals())));
        selectRows(frame(), {QStringLiteral("a1")});
        // Downloads a1's navi so the list has a message to open.
        QVERIFY(m_f->runJob([&] { return w().NaviDownloads().DownloadSelected(); }));
        QTRY_COMPARE(frame()->naviAid(), QStringLiteral("a1"));
        QTreeView *navi = frame()->naviListView();
        QTRY_VERIFY(navi->model()->rowCount() > 0);
        // Selects the first downloaded message, which the open-message action then uses.
        navi->selectionModel()->setCurrentIndex(navi->model()->index(0, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        w().Actions().ActionNaviOpenMessage->trigger();
        QCOMPARE(w().NaviPanel().messageWindows().size(), 1);
        TFormNaviMessage *message = w().NaviPanel().messageWindows().first();
        // A known geometry lets the check below show that the reply window takes over the message
        // window's exact place.
        message->setGeometry(150, 160, 820, 520);
        const QRect where = message->geometry();
        message->ActionReply->trigger();
        QTRY_VERIFY(w().NaviPanel().messageWindows().isEmpty());
        TFormReply *reply = findWindow<TFormReply>();
        QVERIFY(reply);
        QCOMPARE(reply->windowTitle(), QStringLiteral("返信：落札品 a1"));
        QCOMPARE(reply->MemoReplyMessage->toPlainText(), QStringLiteral("a1 の連絡 1"));
        QCOMPARE(reply->geometry(), where);
        // The downloaded message is listed here, unlike the fresh window in the first test, which
        // lists none.
        QCOMPARE(reply->ListViewNavi->topLevelItemCount(), 1);
        // Quoting the answered message puts the marks before every line.
        reply->MemoReplyMessage->selectAll();
        reply->Quote(true);
        // A one-line selection quotes to a single line prefixed with "＞ ".
        QCOMPARE(reply->MemoMessage->toPlainText(), QStringLiteral("＞ a1 の連絡 1"));
    }
};

// Creates the application and runs every private slot; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestNaviPosting)
#include "tst_naviposting.moc"
