// The user's list tabs in the main window: adding with names asked again
// when taken or empty, renaming, deleting with its auctions back in the main
// list (as far as the main list's search lets them), moving rows by menu and
// by dropping them on a tab, reordering by dropping a tab on another, tabs
// that belong to their account, and all of it still there after a restart.
#include "DealWindowSupport.h"
#include "storage/TableTabMaster.h"
#include "ui/main/ListTabController.h"
#include "ui/main/LoginController.h"
#include "ui/main/MainActions.h"
#include "ui/main/Session.h"

#include <QAction>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>

using namespace DealWindow;

namespace {

const QString MainCaption = QStringLiteral("\u3000\u3000\u3000落札\u3000\u3000\u3000");
const QString NaviCaption = QStringLiteral("\u3000\u3000取引ナビ\u3000\u3000");

} // namespace

class TestListTabs : public QObject
{
    Q_OBJECT
    std::unique_ptr<WindowFixture> m_f;
    QStringList m_answers;   // the names typed into the next input boxes
    QStringList m_asked;     // "title|initial text" of every input box

    TFormNavi &w() const { return *m_f->window; }
    ListTabController &tabs() const { return w().Tabs(); }
    QTabWidget *pages() const { return w().Widgets().PageControlMain; }
    TFrameBid *main() const { return w().Widgets().FrameBidMain; }

    bool open(const QJsonObject &s)
    {
        if (!openWithWonList(m_f, s))
            return false;
        scriptQuestions();
        return true;
    }
    void scriptQuestions()
    {
        m_answers.clear();
        m_asked.clear();
        tabs().AskName = [this](const QString &title, const QString &, QString *text) {
            m_asked << title + QLatin1Char('|') + *text;
            if (m_answers.isEmpty())
                return false;
            *text = m_answers.takeFirst();
            return true;
        };
    }
    void addTab(const QString &name)
    {
        m_answers = QStringList{ name };
        tabs().AddTab();
    }
    QStringList tabRow() const
    {
        QStringList out;
        for (int i = 0; i < pages()->count(); ++i)
            out << pages()->tabText(i);
        return out;
    }
    static QStringList items(QMenu *menu)
    {
        QStringList out;
        for (QAction *a : menu->actions())
            out << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
        return out;
    }
    int tagOf(const QString &caption) const { return tabs().TagAt(tabRow().indexOf(caption)); }
    QStringList stored(const QString &login = Buyer) const
    {
        QStringList out;
        for (const ListTab &t : TableTabMaster(login).Load())
            out << QStringLiteral("%1:%2").arg(t.sortNumber).arg(t.name);
        return out;
    }
    QStringList listed(TFrameBid *frame) const
    {
        QStringList ids = column(frame->model(), BidColumn::Aid);
        ids.sort();
        return ids;
    }
    void moveByMenu(const QString &target)
    {
        const QString tag = QString::number(target == MainCaption ? 0 : tagOf(target));
        for (QAction *item : w().Actions().MainMenuTabMoveData->actions())
            if (item->data().toString() == tag)
                item->trigger();
    }

private slots:
    void initTestCase() { PasswordStore::UseRunOnly(); }
    void cleanup() { m_f.reset(); }

    void addRenameDelete()
    {
        QVERIFY(open(site(6)));
        addTab(QStringLiteral("A"));
        QCOMPARE(tabRow(), (QStringList{ MainCaption, QStringLiteral("A"), NaviCaption }));
        QCOMPARE(pages()->currentIndex(), 0);
        QCOMPARE(items(w().Actions().MainMenuTabMoveData), (QStringList{ QStringLiteral("落札(&A) (off)"), QStringLiteral("A") }));
        QCOMPARE(items(w().Actions().PopupMenuBidListTabMoveData), items(w().Actions().MainMenuTabMoveData));

        // A taken name (in any case) and an empty one are asked again; Cancel adds nothing.
        m_asked.clear();
        m_answers = QStringList{ QStringLiteral("a"), QString(), QStringLiteral("B & C") };
        tabs().AddTab();
        QCOMPARE(m_asked, (QStringList{ QStringLiteral("タブ名を入力してください|新規タブ"),
                                        QStringLiteral("タブ名が重複しています。再入力してください|a"),
                                        QStringLiteral("タブ名が重複しています。再入力してください|a") }));
        tabs().AddTab();
        QCOMPARE(tabRow(), (QStringList{ MainCaption, QStringLiteral("A"), QStringLiteral("B && C"), NaviCaption }));
        QCOMPARE(stored(), (QStringList{ QStringLiteral("1:A"), QStringLiteral("2:B & C") }));

        // Rename the active tab: a taken name is asked again; its own name changes nothing.
        pages()->setCurrentIndex(2);
        QVERIFY(w().Actions().ActionTabReName->isEnabled());
        m_asked.clear();
        m_answers = QStringList{ QStringLiteral("A"), QStringLiteral("C") };
        w().Actions().ActionTabReName->trigger();
        QCOMPARE(m_asked, (QStringList{ QStringLiteral("新しいタブ名を入力してください|B & C"),
                                        QStringLiteral("タブ名が重複しています。再入力してください|A") }));
        QCOMPARE(tabRow().at(2), QStringLiteral("C"));
        QCOMPARE(stored(), (QStringList{ QStringLiteral("1:A"), QStringLiteral("2:C") }));
        QCOMPARE(items(w().Actions().MainMenuTabMoveData).last(), QStringLiteral("C (off)"));

        // Delete A holding w1 and w2 while the main list's search asks for w1:
        // w1 shows in the main list at once, w2 at the next search; C follows.
        pages()->setCurrentIndex(0);
        selectAuctions(main(), { QStringLiteral("w1"), QStringLiteral("w2") });
        moveByMenu(QStringLiteral("A"));
        QCOMPARE(main()->model()->rowCount(), 4);
        main()->setSearchTexts(QString(), QStringLiteral("w1"), QString());
        pages()->setCurrentIndex(1);
        QString confirmed;
        tabs().Confirm = [&](const QString &title, const QString &text) {
            confirmed = title + QLatin1Char('|') + text;
            return true;
        };
        w().Actions().ActionTabDelete->trigger();
        QCOMPARE(confirmed, QStringLiteral("タブ削除|【A】タブを削除しますか？"));
        QCOMPARE(tabRow(), (QStringList{ MainCaption, QStringLiteral("C"), NaviCaption }));
        QCOMPARE(pages()->currentIndex(), 1);
        QCOMPARE(stored(), QStringList{ QStringLiteral("1:C") });
        QCOMPARE(DealWindow::stored(QStringLiteral("TabId"), QStringLiteral("w2")), QStringLiteral("0"));
        QCOMPARE(main()->model()->rowCount(), 5);
        QVERIFY(main()->model()->findRow(BidColumn::Aid, QStringLiteral("w1")) >= 0);
        main()->setSearchTexts(QString(), QString(), QString());
        QVERIFY(searchAndWait(main()));
        QCOMPARE(main()->model()->rowCount(), 6);
    }

    void moveRowsByMenuAndByDrop()
    {
        QVERIFY(open(site(6)));
        addTab(QStringLiteral("A"));
        addTab(QStringLiteral("B"));
        m_f->clearMessages();
        moveByMenu(QStringLiteral("A"));
        QCOMPARE(m_f->messages(), QStringList{ QStringLiteral("移動する行を選択してください") });

        selectAuctions(main(), { QStringLiteral("w1"), QStringLiteral("w2"), QStringLiteral("w3") });
        moveByMenu(QStringLiteral("A"));
        QCOMPARE(listed(main()), (QStringList{ QStringLiteral("w4"), QStringLiteral("w5"), QStringLiteral("w6") }));
        QCOMPARE(w().StatusText(1), QStringLiteral("3件(0件)"));
        TFrameBid *a = tabs().FrameOf(tagOf(QStringLiteral("A")));
        TFrameBid *b = tabs().FrameOf(tagOf(QStringLiteral("B")));
        QCOMPARE(listed(a), (QStringList{ QStringLiteral("w1"), QStringLiteral("w2"), QStringLiteral("w3") }));
        QCOMPARE(DealWindow::stored(QStringLiteral("TabId"), QStringLiteral("w2")), a->tabId());

        // On A: A's own item is off; rows dropped on B, then on the main tab.
        pages()->setCurrentIndex(1);
        QCOMPARE(items(w().Actions().MainMenuTabMoveData),
                 (QStringList{ QStringLiteral("落札(&A)"), QStringLiteral("A (off)"), QStringLiteral("B") }));
        QCOMPARE(listed(a).size(), 3);
        QVERIFY(!tabs().CanDropRowsOn(1));   // the active tab
        QVERIFY(!tabs().CanDropRowsOn(3));   // the navi tab
        QVERIFY(!tabs().CanDropRowsOn(-1));  // no tab
        selectAuctions(a, { QStringLiteral("w2") });
        QVERIFY(tabs().DropRowsOn(2));
        selectAuctions(a, { QStringLiteral("w3") });
        QVERIFY(tabs().DropRowsOn(0));
        QCOMPARE(listed(a), QStringList{ QStringLiteral("w1") });
        QCOMPARE(listed(b), QStringList{ QStringLiteral("w2") });
        QVERIFY(listed(main()).contains(QStringLiteral("w3")));
        QCOMPARE(DealWindow::stored(QStringLiteral("TabId"), QStringLiteral("w3")), QStringLiteral("0"));
        QCOMPARE(DealWindow::stored(QStringLiteral("TabId"), QStringLiteral("w2")), b->tabId());
    }

    void reorderByDroppingATab()
    {
        QVERIFY(open(site(2)));
        for (const char *name : { "A", "B", "C" })
            addTab(QLatin1String(name));
        pages()->setCurrentIndex(3);
        QVERIFY(!tabs().CanDropTabOn(0));
        QVERIFY(!tabs().CanDropTabOn(4));
        QVERIFY(tabs().DropTabOn(1));
        QCOMPARE(tabRow(), (QStringList{ MainCaption, QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B"), NaviCaption }));
        QCOMPARE(pages()->currentIndex(), 1);
        QCOMPARE(stored(), (QStringList{ QStringLiteral("1:C"), QStringLiteral("2:A"), QStringLiteral("3:B") }));
        QCOMPARE(items(w().Actions().MainMenuTabMoveData),
                 (QStringList{ QStringLiteral("落札(&A)"), QStringLiteral("C (off)"), QStringLiteral("A"), QStringLiteral("B") }));
        // The main list and the navi tab neither move nor are moved over.
        pages()->setCurrentIndex(0);
        QVERIFY(!tabs().DropTabOn(2));
        QCOMPARE(stored(), (QStringList{ QStringLiteral("1:C"), QStringLiteral("2:A"), QStringLiteral("3:B") }));
    }

    void tabsBelongToTheirAccountAndLast()
    {
        QJsonObject s = site(3);
        QVERIFY(open(s));
        addTab(QStringLiteral("A"));
        selectAuctions(main(), { QStringLiteral("w1") });
        moveByMenu(QStringLiteral("A"));

        // Another account: none of these tabs; the same name is free for it.
        s.insert(QStringLiteral("session"), Other);
        QVERIFY(m_f->site().setFixture(s));
        w().Logins().RefreshLoginState();
        QTRY_COMPARE(w().SessionState().CurrentLoginId(), Other);
        QCOMPARE(tabRow(), (QStringList{ MainCaption, NaviCaption }));
        QCOMPARE(items(w().Actions().MainMenuTabMoveData), QStringList{ QStringLiteral("落札(&A) (off)") });
        addTab(QStringLiteral("A"));
        QCOMPARE(stored(Other), QStringList{ QStringLiteral("1:A") });

        // Back to the first account, and a new run: its tab with its row.
        s.insert(QStringLiteral("session"), Buyer);
        QVERIFY(m_f->site().setFixture(s));
        m_f->window.reset();
        QVERIFY(m_f->open());
        scriptQuestions();
        QCOMPARE(tabRow(), (QStringList{ MainCaption, QStringLiteral("A"), NaviCaption }));
        QTRY_COMPARE(listed(main()), (QStringList{ QStringLiteral("w2"), QStringLiteral("w3") }));
        TFrameBid *a = tabs().FrameOf(tagOf(QStringLiteral("A")));
        QCOMPARE(a->model()->rowCount(), 0);   // filled when first shown
        pages()->setCurrentIndex(1);
        QTRY_COMPARE(listed(a), QStringList{ QStringLiteral("w1") });
        QCOMPARE(stored(), QStringList{ QStringLiteral("1:A") });
    }
};

QTEST_MAIN(TestListTabs)
#include "tst_listtabs.moc"
