// The settings dialog's options in setting.ini: every key of section
// "Setting" it shows is written, reading gives back what was written, the
// dialog's defaults on an empty file, and the label lists are rewritten only
// when they were edited.
#include "core/Cp932.h"
#include "storage/IniFile.h"
#include "storage/SettingOptions.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Reads a whole file as raw bytes; a file that is missing or cannot be opened gives an empty
// array, which sectionOf turns into an empty map, so a file never written fails the comparisons
// instead of crashing.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// key -> value of one section of a settings file.
QMap<QString, QString> sectionOf(const QString &path, const QString &section)
{
    QMap<QString, QString> keys;
    // inside is switched at every header line, so keys before the first header or under any other
    // section are skipped, and a section that appears twice is merged into one map.
    bool inside = false;
    // The bytes are decoded from CP932 before splitting, so Japanese values compare as text;
    // trimming each line also drops the carriage return of a CRLF line end.
    for (const QString &raw : Cp932::toUnicode(fileBytes(path)).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // The header must match exactly: "[Setting]" turns reading on, and
            // "[SettingGetDisplayInfo]" turns it off again even though it begins with the same
            // word.
            inside = line == QLatin1Char('[') + section + QLatin1Char(']');
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // eq > 0 skips lines without '=' and lines that start with it; only the first '=' splits,
        // so a value may itself contain '='; a repeated key keeps its last value because
        // QMap::insert replaces.
        if (inside && eq > 0)
            keys.insert(line.left(eq), line.mid(eq + 1));
    }
    return keys;
}

// Every field away from its default.
SettingOptions changedOptions()
{
    // Fields live in two places, some set on o directly and the rest in o.values; each gets a
    // value the defaults file does not hold, so the key-by-key inequality check can see every
    // field.
    SettingOptions o;
    MainWindowSettings &v = o.values;
    v.TaskTray = true;
    o.PrInsert = false;
    v.BidFlg = 0;
    v.BidFlgString = QStringLiteral("済");
    v.BidDblClickFlgChange = false;
    v.BidDPriceComma = true;
    v.BidListCopy = QStringLiteral("落札価格");
    // BidBackColor is held as text and written as the number it contains.
    o.BidBackColor = QStringLiteral("255");
    v.NaviKeywordErrorMsg = true;
    v.NaviFontSizeIndividualPreservation = true;
    v.NaviMessageShowUnsealing = true;
    v.NaviCopyNumberCommaHalf = true;
    v.NaviCopyNumberCommaDelete = true;
    v.NaviDblClickEmNumberComma = true;
    v.OperationBidListDblClick = 1;
    v.OperationBidListEnter = 0;
    v.OperationNaviListDblClick = 0;
    v.OperationNaviListEnter = 1;
    v.OperationStatusBarClick = 2;
    v.OperationNaviTemplateTree = 0;
    v.OperationEvaluationTemplateTree = 0;
    o.LoginAutoLogin = false;
    o.LoginRegistBidDownloadNow = true;
    // -1 is the limit the start-up counter treats as no limit (see "unlimited keeps counting" in
    // tst_settings).
    o.LoginRegistBidDownloadNowLimit = -1;
    v.LoginTaskTrayShowBalloon = true;
    v.LoginTaskTrayShowMessageTime = 5000;
    v.MailEncloses = false;
    v.ConfirmationBidDownload = true;
    v.ConfirmationNaviDownload = true;
    v.ConfirmationNaviTransmission = true;
    v.ConfirmationNaviUnsealing = true;
    v.ConfirmationNaviOpen = true;
    v.ConfirmationEvaluationTransmission = false;
    v.ConfirmationBidListIconChange = true;
    v.AutoRefresh = true;
    v.AutoRefreshMinutes = 45;
    v.AutoRefreshNotify = false;
    // All three font records get the same changes; the chained assignment at the end of the loop
    // sets all four style flags to true.
    FontRecord *fonts[3] = {&v.ListViewBidFont, &v.ListViewNaviFont, &v.MemoNaviFont};
    for (FontRecord *f : fonts) {
        f->face = QStringLiteral("IPAゴシック");
        f->size = 12;
        f->color = 255;
        f->bold = f->italic = f->underline = f->strikeOut = true;
    }
    return o;
}

} // namespace

// Each test writes its own named files into one temporary directory that lives as long as the test
// object; empty.ini is only ever read, never created.
class TestSettingOptions : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private slots:
    void everyKeyIsWrittenAndReadBack()
    {
        // Three files: defaults from a default-constructed object, changed from changedOptions,
        // and again from reading changed back and writing it out.
        const QString defaults = path("defaults.ini");
        const QString changed = path("changed.ini");
        const QString again = path("again.ini");
        {
            IniFile ini(defaults);
            // Written against itself as the previous state with the edited flag false, so the
            // label lists are not rewritten; the inner block ends the IniFile before the file is
            // read back.
            SettingOptions().Write(ini, SettingOptions(), false);
        }
        const SettingOptions written = changedOptions();
        {
            IniFile ini(changed);
            written.Write(ini, written, false);
        }
        // The keys of the settings table, no more and no fewer (the start-up
        // counter's keys belong to the start-up).
        const QStringList expected = {
            "TaskTray", "PrInsert", "BidFlg", "BidFlgString", "BidDblClickFlgChange", "BidDPriceComma",
            "BidListCopy", "BidBackColor", "NaviKeywordErrorMsg", "NaviFontSizeIndividualPreservation",
            "NaviMessageShowUnsealing", "NaviCopyNumberCommaHalf", "NaviCopyNumberCommaDelete",
            "NaviDblClickEmNumberComma", "OperationBidListDblClick", "OperationBidListEnter",
            "OperationNaviListDblClick", "OperationNaviListEnter", "OperationStatusBarClick",
            "OperationNaviTemplateTree", "OperationEvaluationTemplateTree", "LoginAutoLogin",
            "LoginRegistBidDownloadNow", "LoginRegistBidDownloadNowLimit", "LoginTaskTrayShowBalloon",
            "LoginTaskTrayShowMessageTime", "MailEncloses", "ConfirmationBidDownload", "ConfirmationNaviDownload",
            "ConfirmationNaviTransmission", "ConfirmationNaviUnsealing", "ConfirmationNaviOpen",
            "ConfirmationEvaluationTransmission", "ConfirmationBidListIconChange",
            "FontColorListViewBidFont", "FontColorListViewBidFontSize", "FontColorListViewBidFontColor",
            "FontColorListViewBidFontBold", "FontColorListViewBidFontItalic", "FontColorListViewBidFontUnderline",
            "FontColorListViewBidFontStrikeOut", "FontColorListViewNaviFont", "FontColorListViewNaviFontSize",
            "FontColorListViewNaviFontColor", "FontColorListViewNaviFontBold", "FontColorListViewNaviFontItalic",
            "FontColorListViewNaviFontUnderline", "FontColorListViewNaviFontStrikeOut", "FontColorMemoNaviFont",
            "FontColorMemoNaviFontColor", "FontColorMemoNaviFontBold", "FontColorMemoNaviFontItalic",
            "FontColorMemoNaviFontUnderline", "FontColorMemoNaviFontStrikeOut",
            "AutoRefresh", "AutoRefreshMinutes", "AutoRefreshNotify"};
        const QMap<QString, QString> before = sectionOf(defaults, "Setting");
        const QMap<QString, QString> after = sectionOf(changed, "Setting");
        // QMap keys come out ordered while expected is in dialog order; both are sorted so the
        // comparison asks for the same set, and any missing or extra key fails it.
        QStringList keys = after.keys();
        QStringList sortedExpected = expected;
        keys.sort();
        sortedExpected.sort();
        QCOMPARE(keys, sortedExpected);
        // The defaults file has exactly the same keys, so a value equal to its default is still
        // written rather than left out.
        QCOMPARE(before.keys(), after.keys());
        // Each key carries its own field: every one moved away from its default.
        for (const QString &key : expected)
            QVERIFY2(before.value(key) != after.value(key), qPrintable(key));

        // Reading gives back exactly what was written.
        SettingOptions read;
        {
            IniFile ini(changed);
            // Read and Write share one block, so again.ini holds exactly what was read; false
            // matches the other reads of an existing file, only the empty-file test passing true.
            read.Read(ini, false);
            IniFile out(again);
            read.Write(out, read, false);
        }
        // Comparing whole maps checks the text of each value too, so a field that reads back
        // differently, or is written in another format, shows up here.
        QCOMPARE(sectionOf(again, "Setting"), after);
        // Integers are written as plain decimals and booleans as 1 and 0, as these three keys
        // show.
        QCOMPARE(after.value("LoginTaskTrayShowMessageTime"), QStringLiteral("5000"));
        QCOMPARE(after.value("TaskTray"), QStringLiteral("1"));
        QCOMPARE(after.value("MailEncloses"), QStringLiteral("0"));
    }

    void dialogDefaultsOnAnEmptyFile_data()
    {
        // Each row names one key of section "Setting" and the text expected for it when nothing is
        // stored; values are compared as text, not interpreted.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("automatic login on") << "LoginAutoLogin" << "1";
        QTest::newRow("PR line on") << "PrInsert" << "1";
        QTest::newRow("stripe colour") << "BidBackColor" << "16772829";
        QTest::newRow("flag mark style") << "BidFlg" << "1";
        QTest::newRow("copy column") << "BidListCopy" << "商品名";
        QTest::newRow("message time") << "LoginTaskTrayShowMessageTime" << "2000";
        QTest::newRow("daily limit") << "LoginRegistBidDownloadNowLimit" << "1";
        QTest::newRow("evaluation asks") << "ConfirmationEvaluationTransmission" << "1";
        QTest::newRow("status bar toggles the memo") << "OperationStatusBarClick" << "1";
        QTest::newRow("list font") << "FontColorListViewBidFont" << "ＭＳ Ｐゴシック";
        QTest::newRow("list font size") << "FontColorListViewNaviFontSize" << "9";
        QTest::newRow("balloon follows the window") << "LoginTaskTrayShowBalloon" << "1";
        QTest::newRow("background refresh off") << "AutoRefresh" << "0";
        QTest::newRow("refresh interval") << "AutoRefreshMinutes" << "30";
        QTest::newRow("refresh notices on") << "AutoRefreshNotify" << "1";
    }
    void dialogDefaultsOnAnEmptyFile()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QString empty = path("empty.ini");
        const QString out = path("defaults-out.ini");
        // The output path is shared by every row, so it is removed first and a row only sees what
        // its own Write produced.
        QFile::remove(out);
        SettingOptions o;
        IniFile in(empty);
        // empty.ini is never created, so Read meets a missing file and has to fall back on the
        // dialog's values.
        o.Read(in, true);
        IniFile written(out);
        o.Write(written, o, false);
        // value() gives an empty string for a missing key, so a key that Write leaves out fails
        // the row as well.
        QCOMPARE(sectionOf(out, "Setting").value(key), value);
    }

    // The background refresh never comes more often than every ten minutes,
    // whatever the file says.
    void refreshIntervalHasAFloor()
    {
        const QString file = path("interval.ini");
        // Pairs of stored and expected minutes: 3 rises to the floor 10, 10 stays as the boundary,
        // 45 is kept, and 100000 is cut to 1440, so a ceiling holds as well as the floor.
        for (const auto &[stored, read] : {std::pair{3, 10}, std::pair{10, 10}, std::pair{45, 45}, std::pair{100000, 1440}}) {
            {
                // The value is written in its own block and the same file is rewritten on each
                // pass, so each read sees only this pass's value.
                IniFile ini(file);
                ini.WriteInteger(QStringLiteral("Setting"), QStringLiteral("AutoRefreshMinutes"), stored);
            }
            SettingOptions o;
            IniFile ini(file);
            o.Read(ini, false);
            QCOMPARE(o.values.AutoRefreshMinutes, read);
        }
    }

    void labelListsOnlyWhenEdited()
    {
        const QString file = path("lists.ini");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Written in CP932 with two sections: two quotation name items, and a display section with
        // its marker key, one name item and one mail item.
        f.write(Cp932::fromUnicode(QStringLiteral("[SettingPersonalInfoQuotation]\nNameItem0=氏名\nNameItem1=お名前\n"
                                                  "[SettingGetDisplayInfo]\nExistsSection=1\nNameItem0=氏名：\nMailItem0=メール：\n")));
        f.close();

        SettingOptions asRead;
        {
            IniFile ini(file);
            asRead.Read(ini, false);
        }
        QCOMPARE(asRead.values.NameItems, QStringList({"氏名", "お名前"}));

        // edited starts as a copy of what was read, so the only differences Write sees are the two
        // lists changed below.
        SettingOptions edited = asRead;
        // The leading and trailing spaces check that items are quoted on write and survive a read.
        edited.values.NameItems = QStringList{QStringLiteral(" 名前 ")};
        edited.values.DisplayMailItems << QStringLiteral("E-mail:");
        {
            // Not marked as edited: the lists stay as they are.
            IniFile ini(file);
            // With asRead as the previous options and the edited flag false the lists stay as the
            // file had them, shown by the second name item still being there.
            edited.Write(ini, asRead, false);
        }
        QCOMPARE(sectionOf(file, "SettingPersonalInfoQuotation").value("NameItem1"), QStringLiteral("お名前"));
        {
            IniFile ini(file);
            // With the flag true the lists are rewritten: the one-item name list drops NameItem1,
            // and every item, with or without spaces, is stored in double quotes.
            edited.Write(ini, asRead, true);
        }
        const QMap<QString, QString> quotation = sectionOf(file, "SettingPersonalInfoQuotation");
        QCOMPARE(quotation.value("NameItem0"), QStringLiteral("\" 名前 \""));
        QVERIFY(!quotation.contains("NameItem1"));
        const QMap<QString, QString> display = sectionOf(file, "SettingGetDisplayInfo");
        QCOMPARE(display.value("MailItem1"), QStringLiteral("\"E-mail:\""));
        // The rewrite touches only the item keys; the display section's marker key stays.
        QCOMPARE(display.value("ExistsSection"), QStringLiteral("1"));

        SettingOptions reread;
        IniFile ini(file);
        reread.Read(ini, false);
        // Reading strips the quotes but keeps the spaces inside them, and the appended mail item
        // follows the one from the file.
        QCOMPARE(reread.values.NameItems, QStringList{QStringLiteral(" 名前 ")});
        QCOMPARE(reread.values.DisplayMailItems, QStringList({"メール：", "E-mail:"}));
    }
};

QTEST_GUILESS_MAIN(TestSettingOptions)
#include "tst_settingoptions.moc"
