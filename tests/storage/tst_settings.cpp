/*
 * Checks the settings helpers one at a time against small INI files written in CP932: numbered
 * text lists and their rewrite, the one-time seeding of the seller display section, icon paths
 * stored relative to a data folder and the icon lists built on them, the start-up download counter
 * against a given day, the stripe colour, and WindowPlacementState's restore, resize tracking and
 * save. init gives every test function and data row its own file path and removes that file, so
 * each case starts from nothing; givenFile then writes the whole file before an IniFile is opened
 * on it.
 */
#include "core/Cp932.h"
#include "storage/IniFile.h"
#include "storage/Settings.h"
#include "storage/SettingsPlacement.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using Settings::PlacementBounds;
using Settings::PlacementMode;

// Registers the enum as a metatype, which addColumn<PlacementMode> and QFETCH need in order to
// carry it as test data.
Q_DECLARE_METATYPE(Settings::PlacementMode)

class TestSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Set by init for each function and data row.
    QString m_path;

    // Truncates and replaces the file; a failed open only returns from this helper, since QVERIFY
    // returns from the function it is in.
    void givenFile(const QString &text)
    {
        QFile f(m_path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Cp932::fromUnicode(text));
    }

private slots:
    void init()
    {
        // Example: function textListStopsAtFirstEmptyItem with row "gap after first" gives
        // setting-textListStopsAtFirstEmptyItem-gap_after_first.ini; replace acts on the whole
        // name, and a test without data gets an empty tag.
        m_path = m_dir.filePath(QStringLiteral("setting-%1-%2.ini")
                                    .arg(QTest::currentTestFunction())
                                    .arg(QTest::currentDataTag() ? QTest::currentDataTag() : "")
                                    .replace(' ', '_'));
        // Without this, a file left by an earlier run of the same case would be read.
        QFile::remove(m_path);
    }

    // ---- text lists ------------------------------------------------------

    void textListStopsAtFirstEmptyItem_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("expected");
        // Items are read from index 0 upward and stop at the first missing or empty value:
        // NameItem1 is missing here, so NameItem2 is never reached.
        QTest::newRow("gap after first") << "[L]\nNameItem0=氏名：\nNameItem2=名前：\n" << QStringList{"氏名："};
        QTest::newRow("empty second") << "[L]\nNameItem0=a\nNameItem1=\nNameItem2=c\n" << QStringList{"a"};
        // Surrounding double quotes are removed and the blanks inside them kept.
        QTest::newRow("quoted blanks") << "[L]\nNameItem0=\" お名前 \"\nNameItem1=b\n"
                                       << QStringList{" お名前 ", "b"};
        QTest::newRow("empty section") << "[L]\n" << QStringList{};
        // With item 0 missing the list is empty even though item 1 exists.
        QTest::newRow("first missing") << "[L]\nNameItem1=b\n" << QStringList{};
    }
    void textListStopsAtFirstEmptyItem()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, expected);
        givenFile(file);
        // "L" is the section and "Name" the prefix, so the keys read are NameItem0, NameItem1 and
        // so on.
        QCOMPARE(Settings::ReadTextList(IniFile(m_path), "L", "Name"), expected);
    }

    void textListRewrite()
    {
        givenFile("[SettingPersonalInfoQuotation]\nNameItem0=a\nNameItem1=b\nNameItem2=c\nTelItem0=電話：\n");
        IniFile ini(m_path);
        const QString section = "SettingPersonalInfoQuotation";
        // previous is 3 here; passing it lets WriteTextList clear old items past the new list's
        // end, NameItem2 in this case.
        const int previous = Settings::ReadTextList(ini, section, "Name").size();
        // One item with surrounding blanks and one with an embedded double quote; both must read
        // back unchanged.
        Settings::WriteTextList(ini, section, "Name", previous, {QStringLiteral("  氏名 "), "x\"y"});
        QCOMPARE(Settings::ReadTextList(ini, section, "Name"), (QStringList{QStringLiteral("  氏名 "), "x\"y"}));
        QVERIFY(!ini.ValueExists(section, "NameItem2"));
        // Only keys with prefix "Name" are touched; the Tel list in the same section stays.
        QCOMPARE(Settings::ReadTextList(ini, section, "Tel"), QStringList{QStringLiteral("電話：")});
    }

    void sellerInfoSectionIsSeededOnce()
    {
        IniFile ini(m_path);
        // On a file without the section, seeding writes the marker key and one item each for Name
        // and Mail.
        Settings::SeedGetDisplayInfo(ini);
        QVERIFY(ini.ReadBool("SettingGetDisplayInfo", "ExistsSection", false));
        QCOMPARE(Settings::ReadTextList(ini, "SettingGetDisplayInfo", "Name"), QStringList{QStringLiteral("氏名：")});
        QCOMPARE(Settings::ReadTextList(ini, "SettingGetDisplayInfo", "Mail"), QStringList{QStringLiteral("メール：")});

        // The user emptied both lists: the section stays empty.
        Settings::WriteTextList(ini, "SettingGetDisplayInfo", "Name", 1, {});
        Settings::WriteTextList(ini, "SettingGetDisplayInfo", "Mail", 1, {});
        // A second seed adds nothing back, so lists the user emptied are not refilled.
        Settings::SeedGetDisplayInfo(ini);
        QVERIFY(Settings::ReadTextList(ini, "SettingGetDisplayInfo", "Name").isEmpty());
    }

    // ---- icon lists ------------------------------------------------------

    void iconPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("stored");
        // Inside the data folder, the folder and the separator after it become "\APP\" and the
        // rest keeps its forward slashes: /data/tess/icons/a.png gives \APP\icons/a.png.
        QTest::newRow("inside the data folder") << "/data/tess/icons/a.png" << "\\APP\\icons/a.png";
        QTest::newRow("directly in it") << "/data/tess/b.ico" << "\\APP\\b.ico";
        // A folder whose name only begins with the data folder's name is not inside it, so the
        // path is kept whole.
        QTest::newRow("folder with longer name") << "/data/tessX/a.png" << "/data/tessX/a.png";
        // The prefix match is case-sensitive: /DATA/tess counts as elsewhere.
        QTest::newRow("other case") << "/DATA/tess/a.png" << "/DATA/tess/a.png";
        QTest::newRow("elsewhere") << "/home/u/a.png" << "/home/u/a.png";
    }
    void iconPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, stored);
        QCOMPARE(Settings::ToStoredIconPath(path, "/data/tess"), stored);
        // Every row must also convert back to the path it came from.
        QCOMPARE(Settings::FromStoredIconPath(stored, "/data/tess"), path);
        // Expansion is case-sensitive too: a lower-case "\app\" prefix is left as it is.
        QCOMPARE(Settings::FromStoredIconPath("\\app\\a.png", "/data/tess"), QStringLiteral("\\app\\a.png"));
    }

    void iconListsReplaceBothKinds()
    {
        givenFile("[IconRegist]\n"
                  "bidIconLabel0=赤\nbidIconPath0=\\APP\\red.png\n"
                  "bidIconLabel1=\nbidIconPath1=/x/empty.png\n"
                  "bidIconLabel2=青\nbidIconPath2=/x/blue.png\n"
                  "bidIconLabel4=離れ\nbidIconPath4=/x/far.png\n"
                  "naviTemplateIconLabel0=星\nnaviTemplateIconPath0=/x/star.png\n");
        IniFile ini(m_path);
        // Entries are read in index order up to the first missing one; an empty label still
        // counts, unlike text lists, and "\APP\" is expanded against the given folder, so red.png
        // becomes /d/red.png.
        const auto bids = Settings::ReadIconList(ini, "bidIcon", "/d");
        QCOMPARE(bids.size(), 3);  // an empty label still counts; item 4 is past the gap
        QCOMPARE(bids.at(0).path, QStringLiteral("/d/red.png"));
        QCOMPARE(bids.at(1).label, QString());

        // One bid icon and two navigation template icons with "/d" as the data folder; the bid
        // list shrinks from 3 to 1.
        Settings::SaveIconLists(ini, {{"緑", "/d/sub/green.png"}},
                                {{"星", "/x/star.png"}, {"月", "/d/moon.png"}}, "/d");
        // /d/sub/green.png is stored as \APP\sub/green.png.
        QCOMPARE(ini.ReadString("IconRegist", "bidIconPath0", ""), QStringLiteral("\\APP\\sub/green.png"));
        // Old entries past the new end lose both their label and path keys.
        QVERIFY(!ini.ValueExists("IconRegist", "bidIconLabel1"));
        QVERIFY(!ini.ValueExists("IconRegist", "bidIconPath2"));
        const auto newBids = Settings::ReadIconList(ini, "bidIcon", "/d");
        QCOMPARE(newBids.size(), 1);
        QCOMPARE(newBids.at(0).label, QStringLiteral("緑"));
        QCOMPARE(newBids.at(0).path, QStringLiteral("/d/sub/green.png"));
        const auto navi = Settings::ReadIconList(ini, "naviTemplateIcon", "/d");
        QCOMPARE(navi.size(), 2);
        // A path inside the data folder comes back expanded.
        QCOMPARE(navi.at(1).path, QStringLiteral("/d/moon.png"));
    }

    // ---- start-up download counter ---------------------------------------

    void downloadCounter_data()
    {
        QTest::addColumn<QString>("keys");      // Setting section lines
        QTest::addColumn<bool>("runs");
        // -99 is only the default passed to ReadInteger, standing for a key that was never
        // written.
        QTest::addColumn<int>("count");         // stored afterwards, -99: missing
        QTest::addColumn<QString>("date");      // stored afterwards
        const QString today = "2026年12月13日";
        const QString yesterday = "2026年12月12日";
        // With the download switched off nothing is counted, and neither count nor date is
        // written.
        QTest::newRow("switched off") << "LoginRegistBidDownloadNow=0\nLoginRegistBidDownloadNowLimit=-1\n"
                                      << false << -99 << "";
        // A limit of 0 refuses every start, again without writing anything.
        QTest::newRow("limit 0 never runs") << "LoginRegistBidDownloadNow=1\nLoginRegistBidDownloadNowLimit=0\n"
                                            << false << -99 << "";
        // With only the switch set, the first start runs and writes count 1 with today's date.
        QTest::newRow("first start, defaults") << "LoginRegistBidDownloadNow=1\n" << true << 1 << today;
        // A new day resets the count: the stored 2 is from the day before, so this start runs and
        // stores 1 with today's date.
        QTest::newRow("limit reached yesterday")
            << "LoginRegistBidDownloadNow=1\nLoginRegistBidDownloadNowLimit=2\nLoginRegistBidDownloadNowLimitCount=2\n"
               "LoginRegistBidDownloadNowDate=" + yesterday + "\n"
            << true << 1 << today;
        // Count 2 at limit 2 on the same day: refused, and count and date stay as they were.
        QTest::newRow("limit reached today")
            << "LoginRegistBidDownloadNow=1\nLoginRegistBidDownloadNowLimit=2\nLoginRegistBidDownloadNowLimitCount=2\n"
               "LoginRegistBidDownloadNowDate=" + today + "\n"
            << false << 2 << today;
        // Count 1 below limit 2 from the day before: the start runs and the count rises to 2,
        // while the stored date is not moved forward.
        QTest::newRow("count carries into the next day")
            << "LoginRegistBidDownloadNow=1\nLoginRegistBidDownloadNowLimit=2\nLoginRegistBidDownloadNowLimitCount=1\n"
               "LoginRegistBidDownloadNowDate=" + yesterday + "\n"
            << true << 2 << yesterday;
        // -1 means no limit: the count still rises, 7 to 8.
        QTest::newRow("unlimited keeps counting")
            << "LoginRegistBidDownloadNow=1\nLoginRegistBidDownloadNowLimit=-1\nLoginRegistBidDownloadNowLimitCount=7\n"
               "LoginRegistBidDownloadNowDate=" + today + "\n"
            << true << 8 << today;
    }
    void downloadCounter()
    {
        QFETCH(QString, keys);
        QFETCH(bool, runs);
        QFETCH(int, count);
        QFETCH(QString, date);
        givenFile("[Setting]\n" + keys);
        IniFile ini(m_path);
        // The day is passed in rather than taken from the clock, so every row sees the same today.
        QCOMPARE(Settings::StartupDownloadCounterAllows(ini, QDate(2026, 12, 13)), runs);
        QCOMPARE(ini.ReadInteger("Setting", "LoginRegistBidDownloadNowLimitCount", -99), count);
        QCOMPARE(ini.ReadString("Setting", "LoginRegistBidDownloadNowDate", ""), date);
    }

    // Traced: count 2 at limit 2 from the day before; on the next day the first call resets to 1,
    // the second raises it to 2, and the third is refused.
    void downloadCounterOverADay()
    {
        givenFile("[Setting]\nLoginRegistBidDownloadNow=1\nLoginRegistBidDownloadNowLimit=2\n"
                  "LoginRegistBidDownloadNowLimitCount=2\nLoginRegistBidDownloadNowDate=2027年01月01日\n");
        IniFile ini(m_path);
        const QDate day(2027, 1, 2);
        QVERIFY(Settings::StartupDownloadCounterAllows(ini, day));
        QVERIFY(Settings::StartupDownloadCounterAllows(ini, day));
        QVERIFY(!Settings::StartupDownloadCounterAllows(ini, day));
        QCOMPARE(ini.ReadInteger("Setting", "LoginRegistBidDownloadNowLimitCount", 0), 2);
        // The date is stored as year, month and day, with month and day zero-padded.
        QCOMPARE(ini.ReadString("Setting", "LoginRegistBidDownloadNowDate", ""), QStringLiteral("2027年01月02日"));
    }

    void stripeColour_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("colour");
        // No keys: the default colour, given here as its stored number.
        QTest::newRow("defaults") << "" << 16772829;
        QTest::newRow("own colour") << "BidBackColor=255\n" << 255;
        // With PrInsert off the default is returned even though BidBackColor is set.
        QTest::newRow("footer off uses default") << "PrInsert=0\nBidBackColor=255\n" << 16772829;
    }
    void stripeColour()
    {
        QFETCH(QString, keys);
        QFETCH(int, colour);
        givenFile("[Setting]\n" + keys);
        // The IniFile is a temporary made for the call, on the file written just before.
        QCOMPARE(Settings::StripeColorValue(IniFile(m_path)), colour);
    }

    // ---- window placement ------------------------------------------------

    // A window restored at 10,20 300x200 is maximised or minimised (both
    // dimensions change) and closed: what each mode stores.
    void placementAtClose_data()
    {
        // Columns: placement mode, whether it is the main window, the state remembered before
        // minimising (main window only), the state at close and the state expected in the file;
        // the rows use 0 for normal, 1 for minimised and 2 for maximised.
        QTest::addColumn<PlacementMode>("mode");
        QTest::addColumn<bool>("mainWindow");
        QTest::addColumn<int>("stateBeforeMinimise");
        QTest::addColumn<int>("closeState");
        QTest::addColumn<int>("storedState");
        const auto first = PlacementMode::StateFirst;
        const auto remembered = PlacementMode::RememberedState;
        // StateFirst stores the close state unchanged, 2 or 1.
        QTest::newRow("state-first maximised") << first << false << 0 << 2 << 2;
        QTest::newRow("state-first minimised") << first << false << 0 << 1 << 1;
        QTest::newRow("remembered maximised") << remembered << false << 0 << 2 << 2;
        // RememberedState stores a minimised window as normal, 0.
        QTest::newRow("remembered minimised") << remembered << false << 0 << 1 << 0;
        QTest::newRow("main minimised from normal") << remembered << true << 0 << 1 << 0;
        // For the main window the state before minimising is stored instead: 2 here, so it reopens
        // maximised.
        QTest::newRow("main minimised from maximised") << remembered << true << 2 << 1 << 2;
    }
    void placementAtClose()
    {
        QFETCH(PlacementMode, mode);
        QFETCH(bool, mainWindow);
        QFETCH(int, stateBeforeMinimise);
        QFETCH(int, closeState);
        QFETCH(int, storedState);
        givenFile("[W]\nLeft=10\nTop=20\nWidth=300\nHeight=200\n");
        IniFile ini(m_path);
        Settings::WindowPlacementState p(mainWindow);
        // Restore reads the four bounds from section W, with empty defaults; no WindowState key
        // gives state 0.
        const auto r = p.Restore(ini, "W", {});
        QCOMPARE(r.bounds, (PlacementBounds{10, 20, 300, 200}));
        QCOMPARE(r.state, 0);

        // Moved and resized while normal, then maximised.
        p.AboutToResize(0, {10, 20, 300, 200}, 500, 400);
        // Again normal with both dimensions changing, so 50,60 500x400, the size just before the
        // maximise, replaces them.
        p.AboutToResize(0, {50, 60, 500, 400}, 1920, 1080);
        // Only a minimised main window is given its earlier state; the other rows leave whatever
        // the object holds.
        if (mainWindow && closeState == 1)
            p.SetRememberedState(stateBeforeMinimise);
        // The full-screen bounds passed here are not what is stored for a window closed maximised
        // or minimised; the restore bounds taken last are.
        p.Save(ini, "W", mode, closeState, {0, 0, 1920, 1080});

        QCOMPARE(ini.ReadInteger("W", "WindowState", -1), storedState);
        const PlacementBounds stored{ini.ReadInteger("W", "Left", -1), ini.ReadInteger("W", "Top", -1),
                                     ini.ReadInteger("W", "Width", -1), ini.ReadInteger("W", "Height", -1)};
        QCOMPARE(stored, (PlacementBounds{50, 60, 500, 400}));
    }

    void placementNormalCloseAndOneSidedResize()
    {
        IniFile ini(m_path);
        // Default-constructed, with no section for this window in the file yet.
        Settings::WindowPlacementState p;
        Settings::PlacementDefaults defaults;
        defaults.bounds = {100, 100, 900, 600};
        // The file has no FindNaviWindow section, so the defaults' bounds are returned.
        const auto r = p.Restore(ini, "FindNaviWindow", defaults);
        QCOMPARE(r.bounds, (PlacementBounds{100, 100, 900, 600}));

        // Only the width changes: the restore bounds stay.
        p.AboutToResize(0, {100, 100, 900, 600}, 950, 600);
        QCOMPARE(p.RestoreBounds(), (PlacementBounds{100, 100, 900, 600}));
        // Not normal: nothing is taken.
        p.AboutToResize(2, {0, 0, 1920, 1080}, 950, 610);
        QCOMPARE(p.RestoreBounds(), (PlacementBounds{100, 100, 900, 600}));

        // Closed normal: the bounds passed at save, 5,6 950x600, are stored rather than the
        // restore bounds, with state 0.
        p.Save(ini, "FindNaviWindow", PlacementMode::RememberedState, 0, {5, 6, 950, 600});
        QCOMPARE(ini.ReadInteger("FindNaviWindow", "Left", -1), 5);
        QCOMPARE(ini.ReadInteger("FindNaviWindow", "Width", -1), 950);
        QCOMPARE(ini.ReadInteger("FindNaviWindow", "WindowState", -1), 0);
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
