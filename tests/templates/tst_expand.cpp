/*
 * Tests ExpandTemplateText and ExpandPlaceholders. Each data row builds its own database named
 * after its data tag. It holds auction a100 under the test login and under another login, a200
 * under the other login only, an optional seller-name row and optional personal data. The cases
 * show each keyword filled everywhere it appears, unfillable keywords left in place with one error
 * line each in a fixed order, and inserted values never scanned again.
 */
#include "core/Constants.h"
#include "storage/Database.h"
#include "templates/TemplateExpansion.h"

#include "TemplateTestDb.h"

#include <QTemporaryDir>
#include <QtTest>

using TemplateTestDb::Exec;

class TestExpand : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The auction "a100" of TemplateTestDb::Login(), sold by "seller1"; the same auction ID
    // under another login with other data; "a200" only under the other login.
    void fixture(const QString &title, const QString &price, const QVariant &sellerName, bool personal)
    {
        // Data tags contain spaces, which are replaced with underscores; each row gets its own
        // file.
        TemplateTestDb::OpenFresh(m_dir.filePath(QStringLiteral("%1.db").arg(QTest::currentDataTag()).replace(' ', '_')));
        const QString ins = QStringLiteral("INSERT INTO T_BidData(Aid,Title,Price,DisplayId,LoginId) VALUES(?,?,?,?,?)");
        Exec(ins, {"a100", title, price, "seller1", TemplateTestDb::Login()});
        Exec(ins, {"a100", "他人の商品", "5", "seller2", "other_login"});
        Exec(ins, {"a200", "他人だけの商品", "7", "seller2", "other_login"});
        // A null QVariant means seller1 has no T_DisplayMaster row at all, which differs from a
        // row with an empty name.
        if (!sellerName.isNull())
            Exec("INSERT INTO T_DisplayMaster(Id,Name) VALUES(?,?)", {"seller1", sellerName});
        Exec("INSERT INTO T_DisplayMaster(Id,Name) VALUES(?,?)", {"seller2", "別の出品者"});
        if (personal)
            Exec("INSERT INTO T_PersonalData(Name,NamePhonetic,Post,Address1,Tel,Mail) VALUES(?,?,?,?,?,?)",
                 {"鈴木花子", "すずきはなこ", "100-0001", "東京都千代田区1-1", "03-1234-5678", "hanako@example.jp"});
    }

private slots:
    void cleanup() { Db::CloseMainDatabase(); }

    void expands_data()
    {
        QTest::addColumn<QString>("aid");
        QTest::addColumn<QString>("templ");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QVariant>("sellerName");  // null: the seller has no row
        QTest::addColumn<bool>("personal");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("errors");

        const QVariant taro(QStringLiteral("山田太郎"));
        // 1234567 becomes "1,234,567" for %price% and the same in full-width digits and comma for
        // %price_em%.
        QTest::newRow("every placeholder")
            << "a100"
            << "%aid%|%title%|%price%|%price_em%|%id%|%name%|%myid%|%myname%|%myname_kana%|%mypost%|%myadd%|%mytel%|%mymail%"
            << "テスト商品" << "1234567" << taro << true
            << "a100|テスト商品|1,234,567|１，２３４，５６７|seller1|山田太郎|me_login|鈴木花子|すずきはなこ|100-0001|東京都千代田区1-1|03-1234-5678|hanako@example.jp"
            << QStringList();
        QTest::newRow("three-digit price") << "a100" << "%price%円 %price_em%円" << "t" << "980" << taro << true
                                           << "980円 ９８０円" << QStringList();
        QTest::newRow("empty values vanish") << "a100" << "[%title%][%price%][%price_em%]" << "" << "" << taro << true
                                             << "[][][]" << QStringList();
        QTest::newRow("placeholder twice") << "a100" << "%aid%と%aid%" << "t" << "1" << taro << true
                                           << "a100とa100" << QStringList();
        // In "100%%aid%%", the first percent sign is stray, so "%aid%" after it matches and gives
        // "100%a100%".
        QTest::newRow("stray percent signs") << "a100" << "100%%aid%% 50%" << "t" << "1" << taro << true
                                             << "100%a100% 50%" << QStringList();
        // A name of one blank counts as a value; only an empty name fails, as in the next row.
        QTest::newRow("blanks are a value") << "a100" << "%name%様" << "t" << "1" << QVariant(QStringLiteral(" ")) << true
                                            << " 様" << QStringList();
        // %id% is still filled even though %name% fails.
        QTest::newRow("seller without name") << "a100" << "%name%様 %id%" << "t" << "1" << QVariant(QStringLiteral("")) << true
                                             << "%name%様 seller1"
                                             << QStringList{"%name%(出品者氏名)が変換できませんでした。"};
        QTest::newRow("seller not recorded") << "a100" << "%name%様" << "t" << "1" << QVariant() << true
                                             << "%name%様" << QStringList{"%name%(出品者氏名)が変換できませんでした。"};
        // Reported in the fixed order, not the order in the text; each once.
        QTest::newRow("no personal data")
            << "a100" << "%mymail% %mytel% %myadd% %mypost% %myname_kana% %myname% %myname% %myid%"
            << "t" << "1" << taro << false
            << "%mymail% %mytel% %myadd% %mypost% %myname_kana% %myname% %myname% me_login"
            << QStringList{"%myname%(名前)が変換できませんでした。", "%myname_kana%(なまえ)が変換できませんでした。",
                           "%mypost%(郵便番号)が変換できませんでした。", "%myadd%(住所)が変換できませんでした。",
                           "%mytel%(電話番号)が変換できませんでした。", "%mymail%(メール)が変換できませんでした。"};
        // Nothing is reported when the text uses no keyword, even with no seller name and no
        // personal data.
        QTest::newRow("placeholders not in the text report nothing") << "a100" << "こんにちは" << "t" << "1" << QVariant() << false
                                                                     << "こんにちは" << QStringList();
        // Inserted values are text: placeholders inside them stay as they are.
        QTest::newRow("title holding placeholders") << "a100" << "%title% / %myname%" << "本 %title% %myname% %price%"
                                                    << "1" << taro << true << "本 %title% %myname% %price% / 鈴木花子"
                                                    << QStringList();
        QTest::newRow("seller name holding a placeholder") << "a100" << "%name%: %title%" << "本" << "1"
                                                           << QVariant(QStringLiteral("%title%商店")) << true
                                                           << "%title%商店: 本" << QStringList();
        // %aid% comes from the argument; the other auction fields become empty, yet %name% is
        // still reported as unfilled.
        QTest::newRow("auction not stored") << "a999" << "%aid%:%title%:%price%:%id%:%name%" << "t" << "1" << taro << true
                                            << "a999::::%name%" << QStringList{"%name%(出品者氏名)が変換できませんでした。"};
        // Rows of another login are not used, even when the auction ID exists only there.
        QTest::newRow("auction of another login only") << "a200" << "%title%:%id%:%name%" << "t" << "1" << taro << true
                                                       << "::%name%" << QStringList{"%name%(出品者氏名)が変換できませんでした。"};
        QTest::newRow("quotes and line breaks kept") << "a100" << "\"%title%\"\r\n'様'\n" << "本's" << "1" << taro << true
                                                     << "\"本's\"\r\n'様'\n" << QStringList();
    }
    void expands()
    {
        QFETCH(QString, aid);
        QFETCH(QString, templ);
        QFETCH(QString, title);
        QFETCH(QString, price);
        QFETCH(QVariant, sellerName);
        QFETCH(bool, personal);
        QFETCH(QString, expected);
        QFETCH(QStringList, errors);
        fixture(title, price, sellerName, personal);

        const ExpandedText r = ExpandTemplateText(templ, aid, TemplateTestDb::Login());
        QCOMPARE(r.text, expected);
        QCOMPARE(r.errorLines, errors);
        QCOMPARE(r.error, !errors.isEmpty());
    }

    // Every keyword the editors offer is filled.
    void everySharedPlaceholderIsFilled()
    {
        TemplateValues v;
        // Every value is "1", so a filled keyword leaves no '%' behind.
        v.auctionId = v.title = v.price = v.sellerId = v.sellerName = v.loginId = QStringLiteral("1");
        v.myName = v.myNameKana = v.myPost = v.myAddress = v.myTel = v.myMail = QStringLiteral("1");
        for (const QString &p : Tessaly::Placeholders()) {
            const ExpandedText r = ExpandPlaceholders(p, v);
            QVERIFY2(!r.text.contains(QLatin1Char('%')), qPrintable(p));
            QVERIFY(!r.error);
        }
    }

    // The error lines end in line feed, then carriage return.
    void errorTextForTheMessageList()
    {
        // A default TemplateValues has empty fields, so both keywords fail.
        const ExpandedText r = ExpandPlaceholders(QStringLiteral("%name%%mymail%"), TemplateValues());
        // Each line ends in "\n\r", in that order.
        QCOMPARE(r.ErrorText(), QStringLiteral("%name%(出品者氏名)が変換できませんでした。\n\r"
                                               "%mymail%(メール)が変換できませんでした。\n\r"));
    }
};

QTEST_GUILESS_MAIN(TestExpand)
#include "tst_expand.moc"
