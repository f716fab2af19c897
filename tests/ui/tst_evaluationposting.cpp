// Evaluation posting through the real browser page against the site double:
// every rating, from the evaluation window and from the template batch, is
// the rating recorded, with the exact comment, once; a confirmation page
// showing another rating posts nothing; a batch of three sellers records
// three evaluations and skips a row marked "不要"; the flags change for the
// posting login only; bad input posts nothing.
#include "PostingSupport.h"
#include "storage/EvaluationTemplateTable.h"
#include "ui/main/PostBatches.h"
#include "ui/main/PostController.h"
#include "ui/main/JobHome.h"
#include "ui/windows/FormEvaluation.h"
#include "site/PasswordStore.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPointer>

using namespace PostingSupport;

namespace {

// The comment has a line break and 「」 quotes. Tests compare it exactly after passing the recorded
// text through lf().
const QString Comment = QStringLiteral("迅速なご対応ありがとうございました。\n「また」よろしくお願いします。");

QJsonArray fourDeals()
{
    // Four deals, each with a different seller, so a batch or a row can be told apart by the
    // seller.
    return {deal(QStringLiteral("e1"), QStringLiteral("seller_a")), deal(QStringLiteral("e2"), QStringLiteral("seller_b")),
            deal(QStringLiteral("e3"), QStringLiteral("seller_c")), deal(QStringLiteral("e4"), QStringLiteral("seller_d"))};
}

} // namespace

// Each test opens its own fixture. m_boxes records the error boxes that windows would have shown.
class TestEvaluationPosting : public QObject
{
    Q_OBJECT
    std::unique_ptr<WindowFixture> m_f;
    QStringList m_boxes;

    TFormNavi &w() const { return *m_f->window; }
    TFrameBid *frame() const { return w().Widgets().FrameBidMain; }
    // Asks the site double for every evaluation it recorded, as a JSON array.
    QJsonArray evaluations() const
    {
        return QJsonDocument::fromJson(m_f->site().request("GET", "/__double/evaluations")).array();
    }

    TFormEvaluation *openWindow(const QString &aid)
    {
        // Lists the evaluation windows that exist before opening, so the new one is the top-level
        // window missing from this list.
        QList<TFormEvaluation *> before;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *e = qobject_cast<TFormEvaluation *>(top))
                before << e;
        selectRows(frame(), {aid});
        w().OpenEvaluationWindow();
        // The window just opened (others may still be open).
        TFormEvaluation *window = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *e = qobject_cast<TFormEvaluation *>(top); e && !before.contains(e))
                window = e;
        if (window) {
            // Every question is confirmed, and errors are recorded as "caption|text" instead of
            // being shown.
            window->Ask = [](const QString &) { return true; };
            window->ShowError = [this](const QString &caption, const QString &text) { m_boxes << caption + QLatin1Char('|') + text; };
        }
        return window;
    }

    // Sends from the window and waits until it closed or stopped sending.
    bool sendFromWindow(TFormEvaluation *window, int rating, const QString &comment,
                        const std::function<void()> &whileSending = {})
    {
        // The combo index is the rating index, in the order of EvaluationTemplateTable::Ratings().
        window->ComboBoxEvaluation->setCurrentIndex(rating);
        window->MemoMessage->setPlainText(comment);
        // Checks flag 3, the one the tests later read back through flagsOf(...).value(3).
        window->CheckBoxFlg[3]->setChecked(true);
        // The window may delete itself after a confirmed post, so it is reached only through this
        // guard.
        QPointer<TFormEvaluation> guard(window);
        window->Send();
        if (whileSending) {
            // Calls whileSending only once sending has started. A window that is gone before then
            // counts as failure.
            if (!QTest::qWaitFor([&] { return !guard || guard->Sending(); }, 30000) || !guard)
                return false;
            whileSending();
        }
        // Done when the window is gone, or when it has stopped sending and its send action is
        // enabled again.
        return QTest::qWaitFor([&] { return !guard || (!guard->Sending() && guard->ActionSend->isEnabled()); }, 60000);
    }

    bool runBatch(const QString &name, const QStringList &aids)
    {
        selectRows(frame(), aids);
        w().Batches().Ask = [](const QString &) { return true; };
        // Messages are cleared so that "評価一括送信終了" must come from this batch. A batch refused at
        // the start returns false at once.
        m_f->clearMessages();
        if (!w().Batches().StartEvaluationBatch(name))
            return false;
        return QTest::qWaitFor([&] { return !w().Jobs().Busy() && m_f->messages().contains(QStringLiteral("評価一括送信終了")); },
                               60000);
    }

    void saveTemplate(const QString &name, int rating, const QString &comment)
    {
        QString error;
        // Only the fourth flag is set, matching CheckBoxFlg[3] in the window.
        const TemplateFlags flags{false, false, false, true, false};
        QVERIFY2(EvaluationTemplateTable().Save(name, rating, comment, flags, &error)
                     != EvaluationTemplateTable::SaveResult::Refused,
                 qPrintable(error));
    }

private slots:
    void initTestCase() { PasswordStore::UseRunOnly(); }
    void cleanup()
    {
        // Deletes the evaluation windows still open. A QPointer that went null deletes nothing,
        // and the windows go before the fixture that holds the main window.
        QList<QPointer<TFormEvaluation>> windows;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *e = qobject_cast<TFormEvaluation *>(top))
                windows << e;
        qDeleteAll(windows);
        m_f.reset();
        m_boxes.clear();
    }

    void everyRatingIsTheOnePosted_data()
    {
        QTest::addColumn<int>("rating");
        QTest::addColumn<bool>("batch");
        // Ten rows: each of the five ratings, once from the window and once from a batch, named
        // after the rating.
        for (int r = 0; r < 5; ++r) {
            const QByteArray name = EvaluationTemplateTable::Ratings().at(r).toUtf8();
            QTest::newRow(("window " + name).constData()) << r << false;
            QTest::newRow(("batch " + name).constData()) << r << true;
        }
    }

    void everyRatingIsTheOnePosted()
    {
        QFETCH(int, rating);
        QFETCH(bool, batch);
        QVERIFY(open(m_f, site(fourDeals())));
        if (batch) {
            saveTemplate(QStringLiteral("お礼"), rating, Comment);
            QVERIFY(runBatch(QStringLiteral("お礼"), {QStringLiteral("e2")}));
            QVERIFY(m_f->messages().contains(QStringLiteral("e2：評価完了(seller_b)")));
        } else {
            TFormEvaluation *window = openWindow(QStringLiteral("e2"));
            QVERIFY(window);
            QCOMPARE(window->windowTitle(), QStringLiteral("評価：落札品 e2"));
            QPointer<TFormEvaluation> guard(window);
            QVERIFY(sendFromWindow(window, rating, Comment));
            // A confirmed post closes and deletes the window.
            QVERIFY(!guard);  // closed after the confirmed post
            QVERIFY(m_f->messages().contains(QStringLiteral("e2：落札品 e2の評価をしました")));
        }
        const QJsonArray recorded = evaluations();
        // Exactly one evaluation, so the rating was not posted twice.
        QCOMPARE(recorded.size(), 1);
        const QJsonObject e = recorded.at(0).toObject();
        QCOMPARE(e.value(QStringLiteral("rating")).toString(), EvaluationTemplateTable::Ratings().at(rating));
        QCOMPARE(lf(e.value(QStringLiteral("comment")).toString()), Comment);
        QCOMPARE(e.value(QStringLiteral("aid")).toString(), QStringLiteral("e2"));
        QCOMPARE(e.value(QStringLiteral("seller")).toString(), QStringLiteral("seller_b"));
        QCOMPARE(e.value(QStringLiteral("account")).toString(), Buyer);
        // Flag 3 is set for the posting login on e2 only. The other login and deal e1 stay
        // unflagged.
        QCOMPARE(flagsOf(Buyer, QStringLiteral("e2")).value(3), QStringLiteral("●"));
        QCOMPARE(flagsOf(OtherLogin, QStringLiteral("e2")).value(3), QString());
        QCOMPARE(flagsOf(Buyer, QStringLiteral("e1")).value(3), QString());
    }

    // Two windows on one deal, and a batch, never evaluate it twice at once
    // (each post is a job, one at a time); a window closed while sending
    // still lets the main window hear what became of its post.
    void oneEvaluationOfADealAtATime()
    {
        QVERIFY(open(m_f, site(fourDeals())));
        saveTemplate(QStringLiteral("お礼"), 0, Comment);
        QPointer<TFormEvaluation> first = openWindow(QStringLiteral("e2"));
        QVERIFY(first);
        // The second window opens on the same selection, e2, left by openWindow.
        w().OpenEvaluationWindow();
        QPointer<TFormEvaluation> second;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *e = qobject_cast<TFormEvaluation *>(top); e && e != first)
                second = e;
        QVERIFY(second);
        second->Ask = [](const QString &) { return true; };

        // While the first window's post is held by its stop question, the
        // second window and a batch are refused.
        bool refusedMeanwhile = false;
        // Other questions are confirmed. The stop question, raised by StopSending while the post
        // runs, tries the second window and a batch on e2 while the post is still held. It then
        // answers no, so the post goes on.
        first->Ask = [&](const QString &question) {
            if (!question.contains(QStringLiteral("中止")))
                return true;
            second->ComboBoxEvaluation->setCurrentIndex(0);
            second->MemoMessage->setPlainText(Comment);
            second->Send();
            refusedMeanwhile = second->StatusText() == QStringLiteral("ダウンロード中です。評価できません。");
            selectRows(frame(), {QStringLiteral("e2")});
            w().Batches().Ask = [](const QString &) { return true; };
            refusedMeanwhile = refusedMeanwhile && !w().Batches().StartEvaluationBatch(QStringLiteral("お礼"));
            return false;   // not stopped
        };
        // Calls StopSending once sending has started, which brings up the question above.
        QVERIFY(sendFromWindow(first, 0, Comment, [&] { first->StopSending(); }));
        QVERIFY(refusedMeanwhile);
        QVERIFY(!first);   // posted and closed
        // One evaluation despite three attempts on e2.
        QCOMPARE(evaluations().size(), 1);

        // Closed while sending: the post goes on to its end (or stops where it
        // still can), and the main window hears how it ended.
        QPointer<TFormEvaluation> third = openWindow(QStringLiteral("e3"));
        QVERIFY(third);
        third->ComboBoxEvaluation->setCurrentIndex(0);
        third->MemoMessage->setPlainText(Comment);
        m_f->clearMessages();
        third->Send();
        QVERIFY(third->Sending());
        third->close();
        // Closing does not cut the post short. The test waits until the window is gone and neither
        // a job nor a post is running.
        QVERIFY(QTest::qWaitFor([&] { return !third && !w().Jobs().Busy() && !w().Posts().Sending(); }, 60000));
        QVERIFY2(m_f->messages().join(QLatin1Char('\n')).contains(QStringLiteral("e3")),
                 qPrintable(m_f->messages().join(QLatin1Char('\n'))));

        // The deal is free again for the second window.
        QVERIFY(second);
        // With the post finished, the deal is free, so the second window's send action is enabled
        // again.
        QVERIFY(second->ActionSend->isEnabled());
        QCOMPARE(flagsOf(Buyer, QStringLiteral("e2")).value(3), QStringLiteral("●"));
    }

    void anotherRatingOnTheConfirmationPagePostsNothing_data()
    {
        QTest::addColumn<bool>("batch");
        QTest::newRow("window") << false;
        QTest::newRow("batch") << true;
    }

    void anotherRatingOnTheConfirmationPagePostsNothing()
    {
        QFETCH(bool, batch);
        // The confirmation page shows "悪い", while the rating chosen below is 0.
        QVERIFY(open(m_f, site(fourDeals(), {{QStringLiteral("feedbackConfirmShows"), QStringLiteral("悪い")}})));
        if (batch) {
            saveTemplate(QStringLiteral("お礼"), 0, Comment);
            QVERIFY(runBatch(QStringLiteral("お礼"), {QStringLiteral("e1")}));
            QVERIFY(m_f->messages().contains(
                QStringLiteral("e1(seller_a)：確認ページの評価が選んだ評価と違います。評価は送信していません。")));
        } else {
            TFormEvaluation *window = openWindow(QStringLiteral("e1"));
            QVERIFY(window);
            QVERIFY(sendFromWindow(window, 0, Comment));
            // From the window, the failure is an error box. The status says sending stopped, and
            // the comment is kept for another try.
            QCOMPARE(m_boxes, QStringList{QStringLiteral("評価失敗|ヤフーの仕様変更があった可能性があります。\n\r評価投稿処理を中止します。")});
            QCOMPARE(window->StatusText(), QStringLiteral("評価の送信を中止しました"));
            QCOMPARE(window->MemoMessage->toPlainText(), Comment);
        }
        QCOMPARE(evaluations().size(), 0);
        // No request reached the submit address.
        QCOMPARE(postsTo(m_f->site(), QStringLiteral("/jp/config/leavefeedback_submit")).size(), 0);
        QCOMPARE(flagsOf(Buyer, QStringLiteral("e1")).value(3), QString());
    }

    void batchOfThreeSellersSkipsTheUnnecessaryRow()
    {
        QVERIFY(open(m_f, site(fourDeals())));
        const int row = frame()->model()->findRow(BidColumn::Aid, QStringLiteral("e3"));
        // Marking e3 as "不要" makes the batch skip it with a message instead of posting.
        frame()->model()->setSubItem(row, BidColumn::EvaluationNeeded, QStringLiteral("不要"));
        // Rating 1 is recorded as "良い", as the loop below checks.
        saveTemplate(QStringLiteral("良い取引"), 1, Comment);
        QVERIFY(runBatch(QStringLiteral("良い取引"),
                         {QStringLiteral("e1"), QStringLiteral("e2"), QStringLiteral("e3"), QStringLiteral("e4")}));
        QVERIFY(m_f->messages().contains(QStringLiteral("e3(seller_c)評価不要のため送信できません")));
        const QJsonArray recorded = evaluations();
        QCOMPARE(recorded.size(), 3);
        QStringList aids;
        for (const QJsonValue &e : recorded) {
            aids << e.toObject().value(QStringLiteral("aid")).toString();
            QCOMPARE(e.toObject().value(QStringLiteral("rating")).toString(), QStringLiteral("良い"));
        }
        // The records come in selection order, with e3 left out.
        QCOMPARE(aids, (QStringList{QStringLiteral("e1"), QStringLiteral("e2"), QStringLiteral("e4")}));
        for (const QString &aid : aids) {
            QCOMPARE(flagsOf(Buyer, aid).value(3), QStringLiteral("●"));
            QCOMPARE(flagsOf(OtherLogin, aid).value(3), QString());
        }
        QCOMPARE(flagsOf(Buyer, QStringLiteral("e3")).value(3), QString());
    }

    void badInputAndFailedResults_data()
    {
        QTest::addColumn<QJsonObject>("switches");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("submits");
        // A comment of blanks and line breaks counts as empty, so nothing is submitted.
        QTest::newRow("empty comment") << QJsonObject() << QStringLiteral(" \n ")
                                       << QStringLiteral("コメントが入力されていません") << 0;
        // The emoji is refused before any submit, and the status names it.
        QTest::newRow("emoji") << QJsonObject() << QStringLiteral("ありがとう😀") << QStringLiteral("😀") << 0;
        // Past the confirming button a page without the success text leaves
        // the evaluation unknown: it may have been posted.
        QTest::newRow("result page without the success text")
            << QJsonObject{{QStringLiteral("feedbackResultFails"), true}} << Comment
            << QStringLiteral("届いている可能性があります") << 1;
    }

    void badInputAndFailedResults()
    {
        QFETCH(QJsonObject, switches);
        QFETCH(QString, comment);
        QFETCH(QString, status);
        QFETCH(int, submits);
        QVERIFY(open(m_f, site(fourDeals(), switches)));
        TFormEvaluation *window = openWindow(QStringLiteral("e4"));
        QVERIFY(window);
        QVERIFY(sendFromWindow(window, 0, comment));
        // The status only has to contain the expected part, not equal it.
        QVERIFY2(window->StatusText().contains(status), qPrintable(window->StatusText()));
        QCOMPARE(postsTo(m_f->site(), QStringLiteral("/jp/config/leavefeedback_submit")).size(), submits);
        QCOMPARE(evaluations().size(), 0);
        QCOMPARE(flagsOf(Buyer, QStringLiteral("e4")).value(3), QString());
    }
};

QTEST_MAIN(TestEvaluationPosting)
#include "tst_evaluationposting.moc"
