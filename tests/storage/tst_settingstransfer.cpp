// The user's settings taken to another data folder as one file: what arrives
// (templates, personal data, labels, icons with their files, tabs, login IDs;
// never a password), what stays there, and files that are refused before
// anything changes.
#include "DealFixture.h"
#include "storage/IniFile.h"
#include "storage/LoginIdTable.h"
#include "storage/NaviTemplateTable.h"
#include "storage/PersonalDataTable.h"
#include "storage/Settings.h"
#include "storage/SettingsTransfer.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace DealFixture;

namespace {

// Placed in the old password column of the first folder's login table; the export must never
// contain it.
const QString Secret = QStringLiteral("hunter2-secret");

// Missing or unreadable files read as empty, so comparing a file that was never written fails
// instead of crashing.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Parent folders are created first so files can go into folders that do not exist yet; a
    // failed open only leaves this helper.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A template tree as text: place, name, kind and content of every node.
QStringList treeText()
{
    // Format trace: the three-argument arg fills %1 to %3 at once, then each single arg fills the
    // lowest placeholder left, %4 to %13; the five flags %7 to %11 sit side by side with no space.
    QStringList out;
    // TreeOrder gives rows in tree order, so two trees match only when order, parents and ids
    // match too.
    for (const NaviTemplateRow &r : NaviTemplateTable().TreeOrder())
        out << QStringLiteral("%1/%2 %3 %4 %5 %6 %7%8%9%10%11 %12 %13")
                   .arg(r.parentId, r.id, r.saveName)
                   .arg(r.folder)
                   .arg(r.subject)
                   .arg(r.message)
                   .arg(r.flags[0])
                   .arg(r.flags[1])
                   .arg(r.flags[2])
                   .arg(r.flags[3])
                   .arg(r.flags[4])
                   .arg(r.sortNumber)
                   .arg(r.expanded);
    return out;
}

QStringList evaluationText()
{
    // column comes from DealFixture; ifnull shows a missing Evaluation as '-', and the five flags
    // are joined into one run of digits.
    return column(QStringLiteral("SELECT SaveName||'|'||ifnull(Evaluation,'-')||'|'||Message||'|'||SortNumber||'|'||"
                                 "FirstFlg||PaymentFlg||ReceiptFlg||EvaluationFlg||EndFlg FROM T_EvaluationTemplate "
                                 "ORDER BY SortNumber"));
}

QStringList tabsText()
{
    // TabId is left out, so tabs of the same login, number and name match even when their ids
    // differ between folders.
    return column(QStringLiteral("SELECT LoginId||':'||SortNumber||':'||TabName FROM T_TabMaster ORDER BY LoginId,SortNumber"));
}

// A file of the format with `content` and a digest that fits it.
QByteArray fileWith(const QJsonObject &content, int version = 1)
{
    // The envelope holds format, version, content and the SHA-256 of content in compact JSON as
    // lower-case hex; with a digest that fits, a crafted file is judged on its content alone.
    QJsonObject file{{QStringLiteral("format"), QStringLiteral("Tessaly-settings")},
                     {QStringLiteral("version"), version},
                     {QStringLiteral("content"), content},
                     {QStringLiteral("sha256"),
                      QString::fromLatin1(QCryptographicHash::hash(QJsonDocument(content).toJson(QJsonDocument::Compact),
                                                                   QCryptographicHash::Sha256)
                                              .toHex())}};
    return QJsonDocument(file).toJson();
}

} // namespace

class TestSettingsTransfer : public QObject
{
    Q_OBJECT
    QString m_previousDir;
    // Root for every data folder and exported file of this run; folder() builds paths inside it.
    QTemporaryDir m_root;
    // Written once in initTestCase and read by every later test.
    QString m_exported;   // the file exported from the first data folder
    // The first folder's template tree and evaluation templates as text, taken before export for
    // comparison after import.
    QStringList m_tree, m_evaluations;
    // Icon file contents, compared byte for byte with the files the import places.
    QByteArray m_bidIcon, m_naviIcon;

    QString folder(const char *name) const { return m_root.filePath(QString::fromLatin1(name)); }

    // Switches data folder: the open database is closed, then the folder becomes the current
    // directory before InitConstants and DatabaseFilePath run; a failed open only returns from
    // this helper, so the caller goes on.
    void open(const QString &dataFolder)
    {
        Db::CloseMainDatabase();
        QDir().mkpath(dataFolder);
        QDir::setCurrent(dataFolder);
        Tessaly::InitConstants();
        QString error;
        QVERIFY2(Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &error), qPrintable(error));
    }

private slots:
    // The first computer: a bit of everything, exported.
    void initTestCase()
    {
        // Kept so cleanup can return to it.
        m_previousDir = QDir::currentPath();
        open(folder("first"));
        NaviTemplateTable navi;
        QString folderId, first, second, error;
        // One folder under the top level and two templates, one inside it and one at the top;
        // their ids are returned for setting icons below.
        QVERIFY(navi.AddFolder(NaviTemplateTable::TopLevelId(), QStringLiteral("お礼"), &folderId, &error));
        QVERIFY(navi.AddTemplate(folderId, QStringLiteral("受取連絡"), {3, QStringLiteral("%name%様\n届きました。"), {false, false, true, false, false}}, &first, &error));
        QVERIFY(navi.AddTemplate(NaviTemplateTable::TopLevelId(), QStringLiteral("住所連絡"), {1, QStringLiteral("〒%mypost% %myadd%"), {true, false, false, false, false}}, &second, &error));
        // The explicit lengths keep the leading zero bytes and also take in the literal's closing
        // NUL: 19 visible bytes plus one give 20, and 20 plus one give 21.
        m_bidIcon = QByteArray("\x00\x00\x01\x00 bid icon bytes", 20);
        m_naviIcon = QByteArray("\x00\x00\x01\x00 navi icon bytes", 21);
        writeFile(folder("first/icons/star.ico"), m_bidIcon);
        // This icon lies outside the data folder, so its file must travel inside the export.
        writeFile(folder("elsewhere/flag.ico"), m_naviIcon);
        // The stored "\APP\" form points into the first folder's icons folder; the other template
        // gets a full path outside it.
        navi.SetIcon(second, QStringLiteral("\\APP\\icons/star.ico"));
        navi.SetIcon(first, folder("elsewhere/flag.ico"));
        insertRow(QStringLiteral("T_EvaluationTemplate"), {{"SaveName", "とても良い"}, {"Evaluation", 0}, {"Message", "ありがとうございました"}, {"SortNumber", 0}, {"EndFlg", 1}});
        // A message with single and double quotes checks escaping in the file; this row sets no
        // EndFlg.
        insertRow(QStringLiteral("T_EvaluationTemplate"), {{"SaveName", "普通"}, {"Evaluation", 2}, {"Message", "'引用符' \"も\""}, {"SortNumber", 1}});
        PersonalDataTable::Replace({QStringLiteral("山田 花子"), QStringLiteral("ヤマダ ハナコ"), QStringLiteral("150-0001"),
                                    QStringLiteral("東京都渋谷区"), QStringLiteral("03-1234-5678"), QStringLiteral("hanako@example.jp")});
        // Default-constructed IniFile, the same one whose file failedImportChangesNothing compares
        // through SettingFilePath; previous count 0 since the list is new.
        IniFile ini;
        Settings::WriteTextList(ini, QStringLiteral("SettingPersonalInfoQuotation"), QStringLiteral("Name"), 0,
                                {QStringLiteral("氏名："), QStringLiteral(" お名前 ")});
        // No data folder is passed, unlike in tst_settings; the navi list's second icon names a
        // file that does not exist.
        Settings::SaveIconLists(ini, {{QStringLiteral("星"), folder("first/icons/star.ico")}},
                                {{QStringLiteral("旗"), folder("elsewhere/flag.ico")},
                                 {QStringLiteral("なし"), folder("elsewhere/missing.ico")}});
        // Two tabs for buyer_1 and one for buyer_2, one tab name shared by both logins.
        insertRow(QStringLiteral("T_TabMaster"), {{"TabId", "12345"}, {"TabName", "保留"}, {"LoginId", "buyer_1"}, {"SortNumber", 1}});
        insertRow(QStringLiteral("T_TabMaster"), {{"TabId", "23456"}, {"TabName", "発送待ち"}, {"LoginId", "buyer_1"}, {"SortNumber", 2}});
        insertRow(QStringLiteral("T_TabMaster"), {{"TabId", "34567"}, {"TabName", "保留"}, {"LoginId", "buyer_2"}, {"SortNumber", 1}});
        // An older version kept the password in the table.
        insertRow(QStringLiteral("T_LoginId"), {{"LoginId", "buyer_1"}, {"PassWord", Secret}, {"Main", 1}});
        insertRow(QStringLiteral("T_LoginId"), {{"LoginId", "buyer_2"}, {"PassWord", Secret}, {"Main", 0}});
        m_tree = treeText();
        m_evaluations = evaluationText();

        // The export must leave no ".new" file beside the target, checked just after.
        m_exported = folder("settings.json");
        QString message;
        QVERIFY2(SettingsTransfer::ExportTo(m_exported, &message), qPrintable(message));
        QVERIFY(!QFileInfo::exists(m_exported + QStringLiteral(".new")));
        // Closed here because each test opens its own folder.
        Db::CloseMainDatabase();
    }
    void cleanup()
    {
        // Runs after every test, so a test that fails midway still leaves no database open and the
        // directory restored.
        Db::CloseMainDatabase();
        QDir::setCurrent(m_previousDir);
    }

    // On the second computer: templates, personal data, labels and icons are
    // the first one's; its own tabs and their auctions stay, the others are
    // added; login IDs arrive without a password.
    void importIntoAnotherDataFolder()
    {
        const QByteArray bytes = bytesOf(m_exported);
        // Neither the planted value nor the word "password" in any case appears in the file.
        QVERIFY(!bytes.contains(Secret.toUtf8()));
        QVERIFY(!bytes.toLower().contains("password"));

        open(folder("second"));
        // The second folder already has a tab of the same login, number and name holding an
        // auction, plus buyer_2 as main login and a template of its own.
        insertRow(QStringLiteral("T_TabMaster"), {{"TabId", "55555"}, {"TabName", "保留"}, {"LoginId", "buyer_1"}, {"SortNumber", 1}});
        auction(QStringLiteral("x100"), QStringLiteral("buyer_1"), {{"TabId", "55555"}});
        insertRow(QStringLiteral("T_LoginId"), {{"LoginId", "buyer_2"}, {"Main", 1}});
        NaviTemplateTable navi;
        QString id, error;
        QVERIFY(navi.AddTemplate(NaviTemplateTable::TopLevelId(), QStringLiteral("古いもの"), {4, QStringLiteral("x"), {}}, &id, &error));

        // The icon outside the data folder is not on this computer.
        QVERIFY(QFile::remove(folder("elsewhere/flag.ico")));
        // Load runs after the outside icon is gone, so its bytes can only come from the export.
        const SettingsTransfer::Loaded loaded = SettingsTransfer::Load(m_exported);
        QVERIFY2(loaded.ok, qPrintable(loaded.message));
        QCOMPARE(loaded.counts.naviTemplates, 2);
        QCOMPARE(loaded.counts.naviFolders, 1);
        QCOMPARE(loaded.counts.evaluationTemplates, 2);
        QCOMPARE(loaded.counts.tabs, 3);
        QCOMPARE(loaded.counts.logins, 2);
        const SettingsTransfer::Imported r = SettingsTransfer::Import(loaded, folder("second"));
        QVERIFY2(r.ok, qPrintable(r.message));
        // buyer_2 already existed here, so only buyer_1 is reported as new.
        QCOMPARE(r.newLogins, QStringList{QStringLiteral("buyer_1")});

        // The whole tree matches the first folder's, ids included, so the second folder's own
        // template is gone.
        QCOMPARE(treeText(), m_tree);
        QCOMPARE(evaluationText(), m_evaluations);
        QCOMPARE(PersonalDataTable::Read().address1, QStringLiteral("東京都渋谷区"));
        IniFile ini;
        QCOMPARE(Settings::ReadTextList(ini, QStringLiteral("SettingPersonalInfoQuotation"), QStringLiteral("Name")),
                 (QStringList{QStringLiteral("氏名："), QStringLiteral(" お名前 ")}));
        // The icons came with their files; the template points at its icon here.
        const QVector<Settings::IconEntry> bid = Settings::ReadIconList(ini, QStringLiteral("bidIcon"));
        const QVector<Settings::IconEntry> naviIcons = Settings::ReadIconList(ini, QStringLiteral("naviTemplateIcon"));
        QCOMPARE(bid.size(), 1);
        // The bid icon lands in this folder's icons folder under its own name.
        QCOMPARE(bid.first().path, folder("second/icons/star.ico"));
        QCOMPARE(bytesOf(bid.first().path), m_bidIcon);
        QCOMPARE(naviIcons.size(), 2);
        // The outside icon is placed in icons too; its exact file name is not checked.
        QVERIFY(naviIcons.first().path.startsWith(folder("second/icons/")));
        QCOMPARE(bytesOf(naviIcons.first().path), m_naviIcon);
        QCOMPARE(naviIcons.at(1).path, folder("elsewhere/missing.ico"));   // missing there, listed as it was
        NaviTemplateRow received;
        QVERIFY(NaviTemplateTable().FindByName(QStringLiteral("受取連絡"), &received));
        // The template that used the outside icon now names the placed copy, in stored form.
        QCOMPARE(Settings::FromStoredIconPath(received.iconFilePath), naviIcons.first().path);

        // The existing tab is kept and the others added, so the auction stays in its tab 55555.
        QCOMPARE(tabsText(), (QStringList{"buyer_1:1:保留", "buyer_1:2:発送待ち", "buyer_2:1:保留"}));
        QCOMPARE(value(QStringLiteral("SELECT TabId FROM T_BidData WHERE Aid='x100'")).toString(), QStringLiteral("55555"));
        QStringList logins;
        for (const LoginIdTable::RegisteredLogin &l : LoginIdTable::ReadAll())
            logins << l.loginId + (l.main ? QStringLiteral("*") : QString());
        // buyer_2 stays the main login here and buyer_1 is added after it.
        QCOMPARE(logins, (QStringList{"buyer_2*", "buyer_1"}));
        // ifnull turns a NULL password into an empty string, so the check holds whether the column
        // is empty or NULL.
        QCOMPARE(column(QStringLiteral("SELECT ifnull(PassWord,'') FROM T_LoginId WHERE LoginId='buyer_1'")), QStringList{QString()});

        // Imported once more: nothing doubles.
        QVERIFY(SettingsTransfer::Import(SettingsTransfer::Load(m_exported), folder("second")).ok);
        QCOMPARE(treeText(), m_tree);
        QCOMPARE(tabsText().size(), 3);
        QCOMPARE(LoginIdTable::ReadAll().size(), 2);
        // Still two icon files: a second import adds no copies beside the first.
        QCOMPARE(QDir(folder("second/icons")).entryList(QDir::Files).size(), 2);
    }

    // setting.ini cannot be replaced: the rows are not imported either, and the
    // icon files written for the import are gone again.
    void failedImportChangesNothing()
    {
        open(folder("third"));
        IniFile ini;
        // Gives setting.ini content so its bytes can be compared after the failed import.
        ini.WriteString(QStringLiteral("Main"), QStringLiteral("LoginId"), QStringLiteral("keep"));
        // A non-empty directory takes the name setting.ini.new, which keeps the import from
        // replacing setting.ini.
        QDir().mkpath(folder("third/setting.ini.new"));
        writeFile(folder("third/setting.ini.new/blocker"), "x");
        const QStringList tree = treeText();
        const QByteArray settings = bytesOf(Tessaly::SettingFilePath());
        const SettingsTransfer::Imported r = SettingsTransfer::Import(SettingsTransfer::Load(m_exported), folder("third"));
        QVERIFY(!r.ok);
        // The message has to say that nothing was imported.
        QVERIFY2(r.message.contains(QStringLiteral("何も取り込んでいません")), qPrintable(r.message));
        QCOMPARE(treeText(), tree);
        QCOMPARE(tabsText(), QStringList());
        QVERIFY(LoginIdTable::ReadAll().isEmpty());
        QCOMPARE(bytesOf(Tessaly::SettingFilePath()), settings);
        // Icon files written before the failure have been removed.
        QCOMPARE(QDir(folder("third/icons")).entryList(QDir::Files), QStringList());
    }

    // Paths in the file name where icons came from, never where they go: an
    // icon that claims a place in the data folder outside "icons", or above
    // it, lands in "icons" under its file name.
    void iconPathsPlaceNothingElsewhere()
    {
        // Starts from the real export's content and replaces only the bid icon list.
        QJsonObject content = QJsonDocument::fromJson(bytesOf(m_exported)).object().value(QStringLiteral("content")).toObject();
        QJsonObject icons = content.value(QStringLiteral("icons")).toObject();
        QJsonArray bid;
        // Each crafted icon uses its path text as label, path and file content; the first claims a
        // file in a subfolder of the data folder, the second climbs two levels above it.
        for (const char *path : {"\\APP\\Tessaly-restore/Tessaly.db", "\\APP\\../../outside.ico"})
            bid.append(QJsonObject{{QStringLiteral("label"), QString::fromLatin1(path)},
                                   {QStringLiteral("path"), QString::fromLatin1(path)},
                                   {QStringLiteral("file"), QString::fromLatin1(QByteArray(path).toBase64())}});
        icons.insert(QStringLiteral("bidIcon"), bid);
        content.insert(QStringLiteral("icons"), icons);
        const QString path = folder("crafted.json");
        // fileWith adds a fitting digest, so Load accepts the file and only where the import
        // places icons is under test.
        writeFile(path, fileWith(content));
        open(folder("fifth"));
        const SettingsTransfer::Imported r = SettingsTransfer::Import(SettingsTransfer::Load(path), folder("fifth"));
        QVERIFY2(r.ok, qPrintable(r.message));
        QVERIFY(!QFileInfo::exists(folder("fifth/Tessaly-restore")));
        // Neither one level above fifth, the root, nor two levels above, the root's parent, may
        // receive the file.
        QVERIFY(!QFileInfo::exists(folder("outside.ico")));
        QVERIFY(!QFileInfo::exists(m_root.filePath(QStringLiteral("../outside.ico"))));
        // Both land in fifth/icons under the last part of their claimed path.
        const QStringList placed = QDir(folder("fifth/icons")).entryList(QDir::Files);
        QVERIFY2(placed.contains(QStringLiteral("Tessaly.db")) && placed.contains(QStringLiteral("outside.ico")),
                 qPrintable(placed.join(QLatin1Char(' '))));
    }

    void refusedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("words");
        // Most rows are derived from the real export, so each differs from a good file in one way
        // only.
        const QByteArray good = bytesOf(m_exported);
        QJsonObject content = QJsonDocument::fromJson(good).object().value(QStringLiteral("content")).toObject();

        // A PNG signature; the explicit size keeps its zero bytes.
        QTest::newRow("a picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << "設定ファイルではありません";
        QTest::newRow("another program's JSON") << QByteArray("{\"name\": \"x\", \"items\": [1, 2]}") << "設定ファイルではありません";
        QTest::newRow("empty") << QByteArray() << "設定ファイルではありません";
        // Half a good file is no longer complete JSON.
        QTest::newRow("cut short") << good.left(good.size() / 2) << "壊れている";
        // One character of a message changes, so the JSON still parses but the digest no longer
        // fits.
        QByteArray changed = good;
        changed.replace(QByteArray("ありがとうございました"), QByteArray("ありがとうございまし!"));
        QTest::newRow("changed after the export") << changed << "壊れている";
        // Version 2 with a fitting digest is refused as coming from a newer version.
        QTest::newRow("from a newer Tessaly") << fileWith(content, 2) << "新しいバージョン";

        // A copy of the first template gets a new id and name and a parent id that matches no
        // folder in the file.
        QJsonArray navi = content.value(QStringLiteral("naviTemplates")).toArray();
        QJsonObject loose = navi.at(0).toObject();
        loose.insert(QStringLiteral("id"), QStringLiteral("99999"));
        loose.insert(QStringLiteral("name"), QStringLiteral("迷子"));
        loose.insert(QStringLiteral("folder"), false);
        loose.insert(QStringLiteral("parentId"), QStringLiteral("77777"));
        navi.append(loose);
        QJsonObject withLoose = content;
        withLoose.insert(QStringLiteral("naviTemplates"), navi);
        QTest::newRow("a template in a folder that is not there") << fileWith(withLoose) << "フォルダがありません";
        QJsonObject twice = content;
        QJsonArray evaluations = content.value(QStringLiteral("evaluationTemplates")).toArray();
        // The first evaluation template appears twice, so two share a name.
        evaluations.append(evaluations.at(0));
        twice.insert(QStringLiteral("evaluationTemplates"), evaluations);
        QTest::newRow("two templates of one name") << fileWith(twice) << "重複";
        QJsonObject noPart = content;
        // Without the "tabs" part, the message must name that part.
        noPart.remove(QStringLiteral("tabs"));
        QTest::newRow("a part missing") << fileWith(noPart) << "tabs";
    }
    void refusedFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, words);
        const QString path = folder("refused.json");
        // Removing first means a row whose writeFile fails cannot read the previous row's file.
        QFile::remove(path);
        writeFile(path, bytes);
        const SettingsTransfer::Loaded loaded = SettingsTransfer::Load(path);
        QVERIFY(!loaded.ok);
        QVERIFY2(loaded.message.contains(words), qPrintable(loaded.message));
        // Every refusal also says that nothing was changed.
        QVERIFY2(loaded.message.contains(QStringLiteral("何も変更していません")), qPrintable(loaded.message));
        // And a refused file imports nothing.
        open(folder("fourth"));
        // A Loaded that is not ok goes straight to Import, which must fail and leave the new
        // folder's tree empty.
        const SettingsTransfer::Imported r = SettingsTransfer::Import(loaded, folder("fourth"));
        QVERIFY(!r.ok);
        QCOMPARE(treeText(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestSettingsTransfer)
#include "tst_settingstransfer.moc"
