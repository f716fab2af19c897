// The one posting path, for navi messages and evaluations, from a window
// (single) and from the template side bar (batch), against the site double:
//  - a stop while the login is checked ends the post and leaves posting
//    usable (a later post goes out once);
//  - the final request reaches the site at most once, even when the
//    connection closes without an answer, and a post that may have happened
//    (no answer, a reworded result page) says so, sets no flag, downloads the
//    navi to show whether it arrived, and is not sent again unless the user
//    says they checked;
//  - what was checked is what is posted: the request is taken when 送信 is
//    pressed and the editors are read-only while sending;
//  - every post runs as a job for the checked account: logins are refused
//    meanwhile, another account gets nothing;
//  - a batch takes its deals before its questions;
//  - the characters Japanese input methods type are posted as the form's
//    Shift_JIS look-alikes; what has no form at all is refused.
#include "PostingSupport.h"
#include "jobs/PostRequest.h"
#include "site/PasswordStore.h"
#include "storage/EvaluationTemplateTable.h"
#include "storage/NaviTemplateTable.h"
#include "ui/main/LoginController.h"
#include "ui/main/PostBatches.h"
#include "ui/main/PostController.h"
#include "ui/windows/FormEvaluation.h"
#include "ui/windows/FormNaviMessage.h"
#include "ui/windows/FormReply.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>

using namespace PostingSupport;

namespace {

enum Kind { Navi, Evaluation };
enum Mode { Single, Batch };

const QString Text = QStringLiteral("このたびはありがとうございました。");

QString submitPath(int kind)
{
    return kind == Navi ? QStringLiteral("/jp/config/contact_submit") : QStringLiteral("/jp/config/leavefeedback_submit");
}

QString switchName(int kind, const char *what)
{
    return (kind == Navi ? QStringLiteral("navi") : QStringLiteral("feedback")) + QLatin1String(what);
}

QJsonArray deals()
{
    return {deal(QStringLiteral("p1"), QStringLiteral("seller_a")), deal(QStringLiteral("p2"), QStringLiteral("seller_b")),
            deal(QStringLiteral("p3"), QStringLiteral("seller_c"))};
}

void kindModeRows(const char *extra = nullptr)
{
    for (int kind : {Navi, Evaluation})
        for (int mode : {Single, Batch})
            QTest::newRow(QByteArray(QByteArray(kind == Navi ? "navi " : "evaluation ")
                                     + (mode == Single ? "window" : "batch") + (extra ? QByteArray(" ") + extra : QByteArray()))
                              .constData())
                << kind << mode;
}

} // namespace

class TestPostingPath : public QObject
{
    Q_OBJECT
    std::unique_ptr<WindowFixture> m_f;
    QStringList m_boxes;
    QStringList m_questions;
    // What the windows' and batches' questions answer; the "checked?"
    // question of a post that may have happened is answered by m_checked.
    bool m_checked = true;
    std::function<void()> m_whileAsked;

    TFormNavi &w() const { return *m_f->window; }
    TFrameBid *frame() const { return w().Widgets().FrameBidMain; }

    bool answer(const QString &question)
    {
        m_questions << question;
        if (m_whileAsked) {
            auto once = std::move(m_whileAsked);
            m_whileAsked = nullptr;
            once();
        }
        if (question.contains(QStringLiteral("確かめましたか")))
            return m_checked;
        return true;
    }

    QMainWindow *openWindow(int kind, const QString &aid)
    {
        const int row = frame()->model()->findRow(BidColumn::Aid, aid);
        if (kind == Navi) {
            NaviMessageWindowData data;
            data.loginId = Buyer;
            data.title = frame()->model()->row(row).sub[BidColumn::Title];
            data.auctionId = aid;
            data.sellerId = frame()->model()->row(row).sub[BidColumn::DisplayId];
            w().OpenReplyWindow(data, false);
            auto *reply = findWindow<TFormReply>();
            if (reply) {
                reply->Ask = [this](const QString &q) { return answer(q); };
                reply->ShowError = [this](const QString &caption, const QString &text) { m_boxes << caption + QLatin1Char('|') + text; };
            }
            return reply;
        }
        selectRows(frame(), {aid});
        w().OpenEvaluationWindow();
        auto *window = findWindow<TFormEvaluation>();
        if (window) {
            window->Ask = [this](const QString &q) { return answer(q); };
            window->ShowError = [this](const QString &caption, const QString &text) { m_boxes << caption + QLatin1Char('|') + text; };
        }
        return window;
    }

    QPlainTextEdit *editorOf(QMainWindow *window) const
    {
        if (auto *reply = qobject_cast<TFormReply *>(window))
            return reply->MemoMessage;
        return static_cast<TFormEvaluation *>(window)->MemoMessage;
    }

    bool sending(QMainWindow *window) const
    {
        if (auto *reply = qobject_cast<TFormReply *>(window))
            return reply->Sending();
        return static_cast<TFormEvaluation *>(window)->Sending();
    }

    QAction *sendAction(QMainWindow *window) const
    {
        if (auto *reply = qobject_cast<TFormReply *>(window))
            return reply->ActionSend;
        return static_cast<TFormEvaluation *>(window)->ActionSend;
    }

    // The window's last words: the reply window's last list line, the
    // evaluation window's status panel.
    QString windowSays(QMainWindow *window) const
    {
        if (auto *reply = qobject_cast<TFormReply *>(window))
            return reply->ListBoxMessage->count() ? reply->ListBoxMessage->item(reply->ListBoxMessage->count() - 1)->text()
                                                  : QString();
        return static_cast<TFormEvaluation *>(window)->StatusText();
    }

    // Fills the window (subject or rating, text, the "paid" flag) and presses 送信.
    void fillAndSend(QMainWindow *window, const QString &text)
    {
        if (auto *reply = qobject_cast<TFormReply *>(window)) {
            reply->SubjectGroup->button(1)->setChecked(true);
            reply->CheckBoxFlg[1]->setChecked(true);
        } else {
            auto *e = static_cast<TFormEvaluation *>(window);
            e->ComboBoxEvaluation->setCurrentIndex(0);
            e->CheckBoxFlg[1]->setChecked(true);
        }
        editorOf(window)->setPlainText(text);
        if (auto *reply = qobject_cast<TFormReply *>(window))
            reply->Send();
        else
            static_cast<TFormEvaluation *>(window)->Send();
    }

    // A template of the kind with `text` and the "paid" flag.
    bool saveTemplate(int kind, const QString &text)
    {
        QString error;
        const TemplateFlags flags{false, true, false, false, false};
        if (kind == Navi) {
            NaviTemplateContent content;
            content.subject = 1;
            content.message = text;
            content.flags = flags;
            return NaviTemplateTable().AddTemplate(NaviTemplateTable::TopLevelId(), QStringLiteral("定型"), content, nullptr,
                                                   &error);
        }
        return EvaluationTemplateTable().Save(QStringLiteral("定型"), 0, text, flags, &error)
            != EvaluationTemplateTable::SaveResult::Refused;
    }

    bool startBatch(int kind, const QStringList &aids)
    {
        selectRows(frame(), aids);
        w().Batches().Ask = [this](const QString &q) { return answer(q); };
        return kind == Navi ? w().Batches().StartNaviBatch(QStringLiteral("定型"))
                            : w().Batches().StartEvaluationBatch(QStringLiteral("定型"));
    }

    // Posts `text` to p1 by the kind and mode; the window when single.
    QPointer<QMainWindow> post(int kind, int mode, const QString &text)
    {
        if (mode == Batch) {
            if (!saveTemplate(kind, text))
                return nullptr;
            startBatch(kind, {QStringLiteral("p1")});
            return nullptr;
        }
        QPointer<QMainWindow> window = openWindow(kind, QStringLiteral("p1"));
        if (window)
            fillAndSend(window, text);
        return window;
    }

    bool idle()
    {
        return QTest::qWaitFor([&] { return !w().Jobs().Busy() && !w().Posts().Sending(); }, 60000);
    }

    int submits(int kind) const { return int(postsTo(m_f->site(), submitPath(kind)).size()); }

    int received(int kind) const
    {
        if (kind == Evaluation)
            return int(QJsonDocument::fromJson(m_f->site().request("GET", "/__double/evaluations")).array().size());
        int n = 0;
        const QJsonArray navi = QJsonDocument::fromJson(m_f->site().request("GET", "/__double/navi?aID=p1")).array();
        for (const QJsonValue &m : navi)
            n += m.toObject().value(QStringLiteral("writer")).toString() == Buyer ? 1 : 0;
        return n;
    }

private slots:
    void initTestCase() { PasswordStore::UseRunOnly(); }
    void cleanup()
    {
        QList<QPointer<QWidget>> windows;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<TFormReply *>(top) || qobject_cast<TFormEvaluation *>(top))
                windows << top;
        qDeleteAll(windows);
        m_f.reset();
        m_boxes.clear();
        m_questions.clear();
        m_checked = true;
        m_whileAsked = nullptr;
    }

    void stopDuringTheLoginCheckLeavesPostingUsable_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("mode");
        kindModeRows();
    }

    void stopDuringTheLoginCheckLeavesPostingUsable()
    {
        QFETCH(int, kind);
        QFETCH(int, mode);
        QVERIFY(open(m_f, site(deals(), {{QStringLiteral("statusPageDelayMs"), 400}})));
        m_f->clearMessages();
        QPointer<QMainWindow> window = post(kind, mode, Text);
        QVERIFY(mode == Batch || window);
        QVERIFY(w().Jobs().Busy() && w().Jobs().Checking());
        // The main window's stop, while the site is still asked who is logged in.
        w().Jobs().Ask = [this](const QString &q) { m_questions << q; return true; };
        w().Jobs().Stop();
        QCOMPARE(m_questions.last(), mode == Batch ? QStringLiteral("一括送信を中止しますか？")
                                      : kind == Navi ? QStringLiteral("送信を中止しますか？")
                                                     : QStringLiteral("評価送信を中止しますか？"));
        QVERIFY(!w().Jobs().Busy());
        QVERIFY(!w().Posts().Sending());
        if (window) {
            QVERIFY(!sending(window));
            QVERIFY(sendAction(window)->isEnabled());
            QVERIFY(!editorOf(window)->isReadOnly());
            QVERIFY2(windowSays(window).contains(QStringLiteral("中止")), qPrintable(windowSays(window)));
        }

        // Posting works again at once; the late answer of the stopped check
        // starts nothing.
        if (window) {
            fillAndSend(window, Text);
        } else {
            QVERIFY(startBatch(kind, {QStringLiteral("p1")}));
        }
        QVERIFY(idle());
        QCOMPARE(submits(kind), 1);
        QCOMPARE(flagsOf(Buyer, QStringLiteral("p1")).value(1), QStringLiteral("●"));
        QVERIFY(!window);  // a confirmed post closes its window
    }

    void finalRequestReachesTheSiteOnce_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("fault");
        for (const char *fault : {"DropAfterPost", "ResultReworded"}) {
            for (int kind : {Navi, Evaluation})
                for (int mode : {Single, Batch})
                    QTest::newRow(QByteArray(QByteArray(fault) + (kind == Navi ? " navi " : " evaluation ")
                                             + (mode == Single ? "window" : "batch"))
                                      .constData())
                        << kind << mode << QString::fromLatin1(fault);
        }
    }

    void finalRequestReachesTheSiteOnce()
    {
        QFETCH(int, kind);
        QFETCH(int, mode);
        QFETCH(QString, fault);
        QVERIFY(open(m_f, site(deals(), {{switchName(kind, fault.toLatin1().constData()), true}})));
        m_f->clearMessages();
        QPointer<QMainWindow> window = post(kind, mode, Text);
        QVERIFY(idle());

        // Every request of the final button the double saw: one, stored once.
        QCOMPARE(submits(kind), 1);
        QCOMPARE(received(kind), 1);
        // Not confirmed: no flag; the user is told it may have arrived, and
        // never to simply send again.
        QCOMPARE(flagsOf(Buyer, QStringLiteral("p1")).value(1), QString());
        const QString said = mode == Single ? m_boxes.join(QLatin1Char('\n'))
                                            : m_f->messages().join(QLatin1Char('\n'));
        QVERIFY2(said.contains(QStringLiteral("届いている可能性があります")), qPrintable(said));
        QVERIFY2(!said.contains(QStringLiteral("再送信してください")), qPrintable(said));
        if (mode == Single) {
            QVERIFY(window);
            QCOMPARE(editorOf(window)->toPlainText(), Text);  // the text stays
        }
        if (kind == Navi) {
            // The navi was downloaded: the message that arrived is shown.
            QVERIFY2(m_f->messages().contains(QStringLiteral("ナビ情報をダウンロード終了")),
                     qPrintable(m_f->messages().join(QLatin1Char('\n'))));
            QSqlQuery q = Db::CreateQuery(QStringLiteral("SELECT COUNT(*) FROM T_Navi WHERE Aid='p1' AND LoginId=:l AND RecFlg=0"));
            q.bindValue(QStringLiteral(":l"), Buyer);
            Db::Exec(q);
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 1);
        }

        // Sending to the deal again asks whether the user checked; "no"
        // sends nothing.
        m_checked = false;
        m_questions.clear();
        if (window)
            fillAndSend(window, Text);
        else
            startBatch(kind, {QStringLiteral("p1")});
        QVERIFY(idle());
        QVERIFY(m_questions.join(QLatin1Char('\n')).contains(QStringLiteral("確かめましたか")));
        QCOMPARE(submits(kind), 1);
        if (window)
            QVERIFY2(windowSays(window).contains(QStringLiteral("取りやめました")), qPrintable(windowSays(window)));
        else
            QVERIFY(m_f->messages().contains(QStringLiteral("p1(seller_a)：前回の送信が届いたか確認できていないため送信しません。")));

        // Once the user says they checked, it goes out (here: once more).
        m_checked = true;
        QVERIFY(m_f->site().setFixture(site(deals())));
        if (window)
            fillAndSend(window, Text);
        else
            startBatch(kind, {QStringLiteral("p1")});
        QVERIFY(idle());
        QCOMPARE(submits(kind), 2);
        QCOMPARE(flagsOf(Buyer, QStringLiteral("p1")).value(1), QStringLiteral("●"));
    }

    void theTextCheckedIsTheTextPosted_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("navi") << int(Navi);
        QTest::newRow("evaluation") << int(Evaluation);
    }

    void theTextCheckedIsTheTextPosted()
    {
        QFETCH(int, kind);
        QVERIFY(open(m_f, site(deals())));
        QPointer<QMainWindow> window = openWindow(kind, QStringLiteral("p1"));
        QVERIFY(window);
        // From 送信 on the editor is read-only; even a change made to the
        // window meanwhile (text, flags) is not what is posted.
        fillAndSend(window, Text);
        QVERIFY(sending(window));
        QVERIFY(editorOf(window)->isReadOnly());
        editorOf(window)->setPlainText(QStringLiteral("書き換えた本文"));
        if (auto *reply = qobject_cast<TFormReply *>(window.data()))
            reply->CheckBoxFlg[1]->setChecked(false);
        else
            static_cast<TFormEvaluation *>(window.data())->CheckBoxFlg[1]->setChecked(false);
        QVERIFY(idle());
        const QJsonArray posts = postsTo(m_f->site(), submitPath(kind));
        QCOMPARE(posts.size(), 1);
        QCOMPARE(lf(field(posts.at(0), kind == Navi ? "body" : "comment")), Text);
        QCOMPARE(flagsOf(Buyer, QStringLiteral("p1")).value(1), QStringLiteral("●"));
    }

    void everyPostIsAJobOfTheCheckedAccount_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("mode");
        kindModeRows();
    }

    void everyPostIsAJobOfTheCheckedAccount()
    {
        QFETCH(int, kind);
        QFETCH(int, mode);
        QJsonObject fixture = site(deals(), {{QStringLiteral("latencyMs"), 100}});
        QJsonArray accounts = fixture.value(QStringLiteral("accounts")).toArray();
        accounts.append(QJsonObject{{QStringLiteral("id"), OtherLogin}, {QStringLiteral("password"), QStringLiteral("pw2")}});
        fixture.insert(QStringLiteral("accounts"), accounts);
        QVERIFY(open(m_f, fixture));

        // While the post runs no login starts (it would change the cookies
        // the remaining page steps use).
        QPointer<QMainWindow> window = post(kind, mode, Text);
        QVERIFY(w().Jobs().Busy());
        QVERIFY(!w().Logins().CanLogin());
        QVERIFY(!w().Logins().Login(OtherLogin, QStringLiteral("pw2")));
        QVERIFY(idle());
        QCOMPARE(submits(kind), 1);

        // The site session belongs to another account: nothing is posted for
        // the deal's account.
        fixture.insert(QStringLiteral("session"), OtherLogin);
        QVERIFY(m_f->site().setFixture(fixture));
        m_f->clearMessages();
        if (mode == Single) {
            window = openWindow(kind, QStringLiteral("p2"));
            QVERIFY(window);
            fillAndSend(window, Text);
        } else {
            // The batch's list still shows the first account's deals.
            startBatch(kind, {QStringLiteral("p2")});
        }
        QVERIFY(idle());
        QCOMPARE(submits(kind), 1);
        const QString said = mode == Single ? windowSays(window) : m_f->messages().join(QLatin1Char('\n'));
        QVERIFY2(said.contains(QStringLiteral("別のIDでログインされています。送信を中止します。")), qPrintable(said));
    }

    void aBatchTakesItsDealsBeforeItsQuestion_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("navi") << int(Navi);
        QTest::newRow("evaluation") << int(Evaluation);
    }

    void aBatchTakesItsDealsBeforeItsQuestion()
    {
        QFETCH(int, kind);
        QVERIFY(open(m_f, site(deals())));
        QVERIFY(saveTemplate(kind, Text));
        // The list is refilled while the question is open (a download
        // finishing): other deals at the selected places, one row fewer.
        m_whileAsked = [this] {
            BidListModel *list = frame()->model();
            QVector<BidListRow> rows;
            for (int r = list->rowCount() - 1; r > 0; --r)
                rows.append(list->row(r));
            list->setRows(rows);
        };
        QVERIFY(startBatch(kind, {QStringLiteral("p1"), QStringLiteral("p3")}));
        QVERIFY(idle());
        QStringList aids;
        for (const QJsonValue &p : postsTo(m_f->site(), submitPath(kind)))
            aids << field(p, "aID");
        aids.sort();
        QCOMPARE(aids, (QStringList{QStringLiteral("p1"), QStringLiteral("p3")}));
    }

    void inputMethodCharactersArePostedAsTheFormSendsThem_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("mode");
        kindModeRows();
    }

    void inputMethodCharactersArePostedAsTheFormSendsThem()
    {
        QFETCH(int, kind);
        QFETCH(int, mode);
        QVERIFY(open(m_f, site(deals())));
        // As a Linux input method types them: wave dash, minus sign, double
        // vertical line, cent, pound, not, em dash.
        const QString typed = QStringLiteral("２\u301C３日で発送します\u2212\u2016\u00A2\u00A3\u00AC\u2014");
        post(kind, mode, typed);
        QVERIFY(idle());
        const QJsonArray posts = postsTo(m_f->site(), submitPath(kind));
        QCOMPARE(posts.size(), 1);
        QCOMPARE(lf(field(posts.at(0), kind == Navi ? "body" : "comment")),
                 QStringLiteral("２\uFF5E３日で発送します\uFF0D\u2225\uFFE0\uFFE1\uFFE2\u2015"));

        // An emoji has no form at all: refused, in the words of sending.
        m_f->clearMessages();
        m_boxes.clear();
        QPointer<QMainWindow> window;
        if (mode == Single) {
            window = openWindow(kind, QStringLiteral("p2"));
            QVERIFY(window);
            fillAndSend(window, QStringLiteral("ありがとう😀"));
        } else {
            // Stored straight into the table (the editors refuse it too).
            QSqlQuery q = Db::CreateQuery(kind == Navi ? QStringLiteral("UPDATE T_NaviTemplate SET Message=:m WHERE SaveName='定型'")
                                                       : QStringLiteral("UPDATE T_EvaluationTemplate SET Message=:m WHERE SaveName='定型'"));
            q.bindValue(QStringLiteral(":m"), QStringLiteral("ありがとう😀"));
            Db::Exec(q);
            startBatch(kind, {QStringLiteral("p2")});
        }
        QVERIFY(idle());
        QCOMPARE(postsTo(m_f->site(), submitPath(kind)).size(), 1);
        const QString said = mode == Single ? windowSays(window) : m_f->messages().join(QLatin1Char('\n'));
        QVERIFY2(said.contains(QStringLiteral("😀")) && said.contains(QStringLiteral("送信してください")), qPrintable(said));
    }
};

QTEST_MAIN(TestPostingPath)
#include "tst_postingpath.moc"
