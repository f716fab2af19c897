// The icon registry: both lists with labels and use counts, adding and
// removing icons with the checks, the order, and what OK writes (the lists,
// and the records of removed icons).
#include <QtTest>

#include "../storage/DealFixture.h"
#include "FailingRename.h"
#include "storage/Database.h"
#include "storage/IniFile.h"
#include "storage/Settings.h"
#include "ui/windows/FormIconRegist.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// Returns an empty array when the file cannot be opened, so a file missing both before and after
// still compares equal.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QString kSection = QStringLiteral("IconRegist");

// Writes a solid 16×16 image into the application directory and returns its absolute path, which
// AddIconFile can take directly.
QString picture(const QString &name, const QColor &color)
{
    const QString path = Tessaly::AppDirectory() + QLatin1Char('/') + name;
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(color);
    image.save(path);
    return path;
}

// Writes the given bytes as they are, so the content need not match the extension.
QString file(const QString &name, const QByteArray &bytes)
{
    const QString path = Tessaly::AppDirectory() + QLatin1Char('/') + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Gives one "label|use count|icon or -" string per top-level row; the path in the third column is
// left out.
QStringList rowsOf(const QTreeWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = list->topLevelItem(i);
        out << QStringLiteral("%1|%2|%3").arg(item->text(0), item->text(1), item->icon(0).isNull() ? "-" : "icon");
    }
    return out;
}

// Stores a deal for the login whose IconFilePath holds the given text, the way an icon in use is
// recorded.
void useIcon(const QString &aid, const QString &login, const QString &stored)
{
    DealFixture::auction(aid, login, {{QStringLiteral("IconFilePath"), stored}});
}

} // namespace

// Every test opens a fresh database and settings in init, so no test sees another's icons or
// records.
class TestIconRegist : public QObject
{
    Q_OBJECT
    std::unique_ptr<DealFixture::ScratchDatabase> m_db;

private slots:
    void init()
    {
        QVERIFY(DealFixture::OpenFresh(m_db));
        picture(QStringLiteral("red.png"), Qt::red);
        IniFile ini;
        Settings::SaveIconLists(ini,
                      {{QStringLiteral("赤"), Tessaly::AppDirectory() + QStringLiteral("/red.png")},
                       {QStringLiteral("消えた"), QStringLiteral("/nowhere/gone.ico")}},
                      {{QStringLiteral("テンプレ"), Tessaly::AppDirectory() + QStringLiteral("/red.png")}});
        // Two rows of two logins (one deleted) use the red icon; a template too.
        useIcon(QStringLiteral("a1"), QStringLiteral("buyer"), QStringLiteral("\\APP\\red.png"));
        useIcon(QStringLiteral("a2"), QStringLiteral("other"), QStringLiteral("\\APP\\red.png"));
        DealFixture::insertRow(QStringLiteral("T_NaviTemplate"), {{QStringLiteral("SaveName"), QStringLiteral("t")},
                                                                  {QStringLiteral("IconFilePath"), QStringLiteral("\\APP\\red.png")}});
    }
    // Dropping the scratch database after each test lets the next init start from nothing.
    void cleanup() { m_db.reset(); }

    void listsWithUseCounts()
    {
        TFormIconRegist dialog;
        // The missing file still gets a row, with a count of 0 and no icon.
        QCOMPARE(rowsOf(dialog.ListViewBid), (QStringList{"赤|2|icon", "消えた|0|-"}));
        QCOMPARE(rowsOf(dialog.ListViewNaviTemplate), (QStringList{"テンプレ|1|icon"}));
        QCOMPARE(dialog.ListViewBid->topLevelItem(0)->text(2), Tessaly::AppDirectory() + QStringLiteral("/red.png"));
    }

    void addingChecksTheFile()
    {
        TFormIconRegist dialog;
        QStringList refused;
        // Refusals go into the list instead of a message box, so the test can count them.
        dialog.ShowRefusal = [&](const QString &text) { refused << text; };
        const QString blue = picture(QStringLiteral("blue.png"), Qt::blue);
        const QString svg = file(QStringLiteral("mark.svg"),
                                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
                                 "<rect width=\"16\" height=\"16\" fill=\"green\"/></svg>");
        const QString text = file(QStringLiteral("readme.ico"), "this is no picture");
        QVERIFY(dialog.AddIconFile(blue));
        QVERIFY(!dialog.AddIconFile(blue));   // listed once only
        QVERIFY(dialog.AddIconFile(svg));
        QVERIFY(!dialog.AddIconFile(text));
        // Of the four refused adds only the text file reaches ShowRefusal; the second blue and
        // red.png, which is already listed, are turned away without a message.
        QCOMPARE(refused.size(), 1);
        QVERIFY(refused.first().contains(QStringLiteral("readme.ico")));
        QVERIFY(!dialog.AddIconFile(Tessaly::AppDirectory() + QStringLiteral("/red.png")));
        // Added rows start with an empty label and a count of 0; the SVG is accepted and shows an
        // icon.
        QCOMPARE(rowsOf(dialog.ListViewBid), (QStringList{"赤|2|icon", "消えた|0|-", "|0|icon", "|0|icon"}));
        // Removed and added again: listed again.
        dialog.ListViewBid->setCurrentItem(dialog.ListViewBid->topLevelItem(2));
        dialog.DeleteSelected();
        // Once its row is deleted, blue is no longer a duplicate, so the list returns to four
        // rows.
        QVERIFY(dialog.AddIconFile(blue));
        QCOMPARE(dialog.ListViewBid->topLevelItemCount(), 4);
    }

    // Remove the used icon (asked), move the missing one down, add one: OK
    // writes the lists in their order and the records lose the removed icon.
    void okWritesListsAndLetsGoOfRemovedIcons()
    {
        TFormIconRegist dialog;
        QStringList asked;
        // The question is only asked for icons in use; the answers are scripted so that the first
        // delete keeps the row and the second removes it.
        dialog.AskDeleteUsed = [&](const QString &question) {
            asked << question;
            return asked.size() > 1;   // No the first time, Yes the second
        };
        dialog.ListViewBid->setCurrentItem(dialog.ListViewBid->topLevelItem(0));
        dialog.DeleteSelected();
        // The count is still two because the first answer was No.
        QCOMPARE(dialog.ListViewBid->topLevelItemCount(), 2);
        dialog.DeleteSelected();
        QCOMPARE(asked.size(), 2);
        QCOMPARE(rowsOf(dialog.ListViewBid), (QStringList{"消えた|0|-"}));
        QVERIFY(dialog.AddIconFile(picture(QStringLiteral("blue.png"), Qt::blue)));
        dialog.ListViewBid->topLevelItem(1)->setText(0, QStringLiteral("青"));
        // The moves act on the current item, the added blue row, which ends up first; a second
        // move at the top changes nothing.
        dialog.MoveSelected(-1);
        dialog.MoveSelected(-1);   // already first: stays
        QCOMPARE(rowsOf(dialog.ListViewBid), (QStringList{"青|0|icon", "消えた|0|-"}));
        dialog.accept();

        const IniFile ini;
        QCOMPARE(ini.ReadString(kSection, QStringLiteral("bidIconLabel0"), QString()), QStringLiteral("青"));
        QCOMPARE(ini.ReadString(kSection, QStringLiteral("bidIconPath0"), QString()), QStringLiteral("\\APP\\blue.png"));
        // A path outside the application directory is written unchanged.
        QCOMPARE(ini.ReadString(kSection, QStringLiteral("bidIconPath1"), QString()), QStringLiteral("/nowhere/gone.ico"));
        // Only two bid entries exist after OK, so the entry left over from the removed icon is not
        // kept in the file.
        QVERIFY(!ini.ValueExists(kSection, QStringLiteral("bidIconLabel2")));
        QCOMPARE(ini.ReadString(kSection, QStringLiteral("naviTemplateIconPath0"), QString()),
                 QStringLiteral("\\APP\\red.png"));
        QCOMPARE(dialog.removedBidPaths(), QStringList{QStringLiteral("\\APP\\red.png")});
        // Both deals that used red.png lose it, whoever their login.
        QCOMPARE(DealFixture::column(QStringLiteral("SELECT IconFilePath FROM T_BidData ORDER BY Aid")),
                 (QStringList{"", ""}));
        // Template records are left alone, since the icon was removed only from the bid list.
        QCOMPARE(DealFixture::value(QStringLiteral("SELECT IconFilePath FROM T_NaviTemplate")).toString(),
                 QStringLiteral("\\APP\\red.png"));
    }

    // F2 edits the label in place; Enter ends the editing, not the dialog.
    void labelEditedByKeyboard()
    {
        TFormIconRegist dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The added row becomes the third and current row, so F2 opens the editor on it.
        QVERIFY(dialog.AddIconFile(picture(QStringLiteral("blue.png"), Qt::blue)));
        QTest::keyClick(dialog.ListViewBid, Qt::Key_F2);
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(editor && editor != dialog.ListViewBid);
        QTest::keyClicks(editor, QStringLiteral("blue"));
        QTest::keyClick(editor, Qt::Key_Return);
        // QTRY is used because the edited text may reach the item only after the event loop runs.
        QTRY_COMPARE(dialog.ListViewBid->topLevelItem(2)->text(0), QStringLiteral("blue"));
        QVERIFY(dialog.isVisible());
        // A result of 0 shows that Return did not accept the dialog.
        QCOMPARE(dialog.result(), 0);
    }

    // OK that cannot write one of its two parts writes neither: setting.ini
    // and the records stay as they were, the dialog says so and stays open;
    // OK once the obstacle is gone writes both.
    void failedOkChangesNothing_data()
    {
        QTest::addColumn<bool>("fileFails");
        QTest::newRow("setting.ini cannot be replaced") << true;
        QTest::newRow("the database is busy") << false;
    }
    void failedOkChangesNothing()
    {
        QFETCH(bool, fileFails);
        const QByteArray before = fileBytes(Tessaly::SettingFilePath());
        TFormIconRegist dialog;
        QStringList shown;
        // Every use question is answered yes, so the red row is removed without a prompt stopping
        // the test.
        dialog.AskDeleteUsed = [](const QString &) { return true; };
        dialog.ShowFailure = [&shown](const QString &text) { shown << text; };
        dialog.show();
        dialog.ListViewBid->setCurrentItem(dialog.ListViewBid->topLevelItem(0));
        dialog.DeleteSelected();   // the red icon, on two rows
        QVERIFY(dialog.AddIconFile(picture(QStringLiteral("blue.png"), Qt::blue)));
        QSqlDatabase db = Db::MainConnection();
        if (fileFails)
            FailingRename::target() = "/setting.ini";
        else
            QVERIFY(db.transaction());   // another write is under way
        dialog.accept();
        // The blocker is lifted before the checks so that the second accept below can succeed.
        FailingRename::target() = nullptr;
        if (!fileFails)
            QVERIFY(db.rollback());

        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().contains(QStringLiteral("保存できませんでした")), qPrintable(shown.first()));
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), 0);
        // The file is byte for byte as before even when only the database failed, so neither part
        // is written alone.
        QCOMPARE(fileBytes(Tessaly::SettingFilePath()), before);
        QCOMPARE(DealFixture::column(QStringLiteral("SELECT IconFilePath FROM T_BidData ORDER BY Aid")),
                 (QStringList{"\\APP\\red.png", "\\APP\\red.png"}));

        // With nothing in the way, the same dialog state is written on the second accept.
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The red row is gone, so the missing icon is now the first entry.
        QCOMPARE(IniFile().ReadString(kSection, QStringLiteral("bidIconLabel0"), QString()), QStringLiteral("消えた"));
        QCOMPARE(DealFixture::column(QStringLiteral("SELECT IconFilePath FROM T_BidData ORDER BY Aid")),
                 (QStringList{"", ""}));
    }

    void cancelWritesNothing()
    {
        // The file is read before the dialog exists, so anything the dialog writes would show up
        // in the comparison below.
        const QByteArray before = [] {
            QFile f(Tessaly::SettingFilePath());
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        {
            TFormIconRegist dialog;
            dialog.AskDeleteUsed = [](const QString &) { return true; };
            dialog.ListViewBid->setCurrentItem(dialog.ListViewBid->topLevelItem(0));
            // The removal is confirmed, yet reject must still leave both the file and the record
            // untouched.
            dialog.DeleteSelected();
            dialog.reject();
        }
        QFile f(Tessaly::SettingFilePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QCOMPARE(DealFixture::value(QStringLiteral("SELECT IconFilePath FROM T_BidData WHERE Aid='a1'")).toString(),
                 QStringLiteral("\\APP\\red.png"));
    }
};

QTEST_MAIN(TestIconRegist)
#include "tst_iconregist.moc"
