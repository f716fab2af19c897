/*
 * Tests DealNavi against a fresh database for each test. init opens it and stores auction a1 with
 * a ten-character title under the fixture login, and cleanup closes it. Templates are added
 * through NaviTemplateTable and then read back two ways: LoadTemplate fills placeholders and may
 * add the message footer, while ExpandTemplate fills them without the footer or the stored flags.
 * Other cases cover unknown names, expansion errors passed on, and NaviMessages reading one
 * auction's T_Navi rows for one login, with FocusRow picking a row by message number.
 */
#include "core/Constants.h"
#include "storage/Database.h"
#include "storage/NaviTemplateTable.h"
#include "templates/DealNavi.h"

#include "TemplateTestDb.h"

#include <QTemporaryDir>
#include <QtTest>

using TemplateTestDb::Exec;

class TestDealNavi : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void init()
    {
        // The same file is used by every test; OpenFresh deletes it first so no rows carry over.
        TemplateTestDb::OpenFresh(m_dir.filePath(QStringLiteral("deal.db")));
        // The title "0123456789" has exactly ten characters, which the footer lengths below rely
        // on.
        Exec("INSERT INTO T_BidData(Aid,Title,Price,DisplayId,LoginId) VALUES(?,?,?,?,?)",
             {"a1", "0123456789", "1000", "s1", TemplateTestDb::Login()});
    }
    void cleanup() { Db::CloseMainDatabase(); }

    // The footer goes after texts of up to 700 characters, counted after the
    // placeholders are filled; a character outside the basic plane counts
    // once. Only LoadTemplate adds it, and only while PrInsert is on.
    void footerRule_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("prInsert");
        QTest::addColumn<bool>("footer");
        const QString title = QStringLiteral("%title%");  // becomes 10 characters
        // "%title%" is 7 characters, so the text is 697 as written but 10 + 690 = 700 after
        // filling, right at the limit.
        QTest::newRow("700 after filling") << title + QString(690, QLatin1Char('x')) << true << true;
        QTest::newRow("701 after filling") << title + QString(691, QLatin1Char('x')) << true << false;
        // U+3042 lies in the basic plane, so each of the 700 counts once.
        QTest::newRow("700 double-byte") << QString(700, QChar(0x3042)) << true << true;
        QTest::newRow("701 double-byte") << QString(701, QChar(0x3042)) << true << false;
        // 699 plus one emoji of two UTF-16 units still counts as 700, so the footer is added.
        QTest::newRow("700 with an emoji") << QString(699, QLatin1Char('x')) + QStringLiteral("😀") << true << true;
        // 349 + 2 + 350 = 701, because CR and LF each count as a character.
        QTest::newRow("line breaks count") << QString(349, QLatin1Char('x')) + QStringLiteral("\r\n") + QString(350, QLatin1Char('y'))
                                           << true << false;
        // The text is short, yet there is no footer, because PrInsert is off.
        QTest::newRow("short, PrInsert off") << QStringLiteral("よろしく") << false << false;
    }
    // The footer reaches sellers: it names the program and no address the
    // program does not have.
    void footerNamesTheProgramWithoutAMadeUpAddress()
    {
        const QString footer = Tessaly::MessageFooter();
        const QString hyphens(41, QLatin1Char('-'));
        // The footer is two line breaks, a rule of 41 hyphens, the text line and the rule again,
        // with no trailing break.
        QCOMPARE(footer, QStringLiteral("\r\n\r\n") + hyphens + QStringLiteral("\r\nこのメッセージはTessalyで作成しています\r\n") + hyphens);
        QVERIFY(Tessaly::MakerUrl().isEmpty());
    }

    void footerRule()
    {
        QFETCH(QString, message);
        QFETCH(bool, prInsert);
        QFETCH(bool, footer);
        NaviTemplateTable table;
        NaviTemplateContent content;
        content.subject = 2;
        content.message = message;
        content.flags = {false, true, false, false, true};
        QString error;
        // The template is stored as "t" but loaded below as "T", so the name lookup ignores case.
        QVERIFY2(table.AddTemplate(NaviTemplateTable::TopLevelId(), QStringLiteral("t"), content, nullptr, &error),
                 qPrintable(error));

        DealNavi deal;
        deal.PrInsert = prInsert;
        const NaviTemplateText loaded = deal.LoadTemplate(QStringLiteral("a1"), TemplateTestDb::Login(), QStringLiteral("T"));
        // The expected text fills the placeholder the same way the code under test should.
        const QString body = QString(message).replace(QStringLiteral("%title%"), QStringLiteral("0123456789"));
        QCOMPARE(loaded.text, footer ? body + Tessaly::MessageFooter() : body);
        QCOMPARE(loaded.subject, 2);
        QCOMPARE(loaded.flags, content.flags);

        // ExpandTemplate gives the filled text and the subject, but default flags and never the
        // footer, whatever PrInsert is.
        const NaviTemplateText inserted = deal.ExpandTemplate(QStringLiteral("a1"), TemplateTestDb::Login(), QStringLiteral("t"));
        QCOMPARE(inserted.text, body);
        QCOMPARE(inserted.subject, 2);
        QCOMPARE(inserted.flags, TemplateFlags{});
    }

    // A name that is no template (a folder's included) gives an empty
    // template; LoadTemplate still adds the footer when it is due.
    void unknownTemplate()
    {
        NaviTemplateTable table;
        // A folder's name must not resolve to a template.
        QVERIFY(table.AddFolder(NaviTemplateTable::TopLevelId(), QStringLiteral("folder"), nullptr, nullptr));
        DealNavi deal;
        deal.PrInsert = true;
        for (const QString &name : {QStringLiteral("nothing"), QStringLiteral("folder")}) {
            const NaviTemplateText t = deal.LoadTemplate(QStringLiteral("a1"), TemplateTestDb::Login(), name);
            QCOMPARE(t.subject, 0);
            QCOMPARE(t.text, Tessaly::MessageFooter());
            QCOMPARE(t.flags, TemplateFlags{});
            // An unknown name is not an error; it only yields an empty template.
            QVERIFY(!t.error);
        }
    }

    // Error lines of the expansion come with the template.
    void expansionErrorsPassedOn()
    {
        NaviTemplateTable table;
        NaviTemplateContent content;
        content.subject = 1;
        // The fixture stores no T_PersonalData, so %myname% cannot be filled.
        content.message = QStringLiteral("%myname%です");
        QVERIFY(table.AddTemplate(NaviTemplateTable::TopLevelId(), QStringLiteral("me"), content, nullptr, nullptr));
        DealNavi deal;
        const NaviTemplateText t = deal.LoadTemplate(QStringLiteral("a1"), TemplateTestDb::Login(), QStringLiteral("me"));
        QVERIFY(t.error);
        // An unfilled placeholder stays in the text as written.
        QCOMPARE(t.text, QStringLiteral("%myname%です"));
        QCOMPARE(t.errorLines, QStringList{QStringLiteral("%myname%(名前)が変換できませんでした。")});
    }

    // The navi messages of one auction and one login, in stored order, with
    // the picture of each and the row to focus.
    void storedMessages()
    {
        const QString ins = QStringLiteral(
            "INSERT INTO T_Navi(Aid,WriteId,Number,Subject,Message,WriteDate,RecFlg,UnsealingFlg,LoginId,DisplayId) "
            "VALUES(?,?,?,?,?,?,?,?,?,?)");
        // The columns are RecFlg then UnsealingFlg: this row is received and read, the next is
        // sent, and the third is received and unread.
        Exec(ins, {"a1", "s1", 1, "件名1", "本文1", "2024/01/02 10:00", 1, 1, TemplateTestDb::Login(), "s1"});
        Exec(ins, {"a1", TemplateTestDb::Login(), 2, "件名2", "本文2", "2024/01/02 11:00", 0, 0, TemplateTestDb::Login(), "s1"});
        Exec(ins, {"a1", "s1", 3, "件名3", "本文3", "2024/01/03 09:00", 1, 0, TemplateTestDb::Login(), "s1"});
        // This row belongs to another login and the next to another auction; both must be left
        // out.
        Exec(ins, {"a1", "s1", 4, "他人宛", "x", "2024/01/03 09:00", 1, 0, "other_login", "s1"});
        Exec(ins, {"a2", "s1", 5, "別の取引", "x", "2024/01/03 09:00", 1, 0, TemplateTestDb::Login(), "s1"});

        DealNavi deal;
        // Upper-case arguments still find rows stored in lower case, so the match ignores case.
        const auto messages = deal.NaviMessages(QStringLiteral("A1"), QStringLiteral("ME_LOGIN"));
        QCOMPARE(messages.size(), 3);
        QCOMPARE(messages[0].subject, QStringLiteral("件名1"));
        // As the three rows show: received and read gives picture 1, sent gives 3, and received
        // and unread gives 0.
        QCOMPARE(messages[0].ImageIndex(), 1);
        QCOMPARE(messages[1].writeId, TemplateTestDb::Login());
        QCOMPARE(messages[1].ImageIndex(), 3);
        QCOMPARE(messages[2].number, 3);
        QCOMPARE(messages[2].ImageIndex(), 0);
        QCOMPARE(messages[2].writeDate, QStringLiteral("2024/01/03 09:00"));
        // FocusRow maps a message number to its index (number 3 is at index 2); an absent number,
        // or -1, gives -1.
        QCOMPARE(DealNavi::FocusRow(messages, 3), 2);
        QCOMPARE(DealNavi::FocusRow(messages, 9), -1);
        QCOMPARE(DealNavi::FocusRow(messages, -1), -1);
        QVERIFY(deal.NaviMessages(QStringLiteral("a9"), TemplateTestDb::Login()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDealNavi)
#include "tst_dealnavi.moc"
