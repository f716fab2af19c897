// The import window on an old Jet database: the preview per login before
// anything is written, 取り込む with the passwords into the keyring (and
// nowhere else), a second look that finds everything there, a stop while the
// rows are written, a spoilt file named in the window; the main window's
// menu item opens it and the lists show the rows afterwards.
//
// TESSALY_SCREENSHOTS=<folder> leaves pictures of the preview and the menu.
#include "KeyringEntry.h"
#include "OldDatabaseFixture.h"
#include "WindowFixture.h"

#include "storage/Database.h"
#include "ui/main/MainActions.h"
#include "ui/main/Session.h"
#include "ui/windows/FormMdbImport.h"

#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTreeWidget>

using namespace OldDatabaseFixture;

namespace {

int count(const QString &sql)
{
    QSqlQuery q = Db::CreateQuery(sql);
    Db::Exec(q);
    return q.next() ? q.value(0).toInt() : -1;
}

bool waitForStep(TFormMdbImport &w, TFormMdbImport::Step step)
{
    return QTest::qWaitFor([&] { return w.CurrentStep() == step; }, 60000);
}

void screenshot(QWidget *w, const char *name)
{
    const QString folder = qEnvironmentVariable("TESSALY_SCREENSHOTS");
    if (!folder.isEmpty())
        w->grab().save(folder + QLatin1Char('/') + QString::fromLatin1(name));
}

} // namespace

class TestMdbImportWindow : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_file;

private slots:
    void initTestCase()
    {
        qputenv("TESSALY_JETREAD", QByteArray(TESSALY_JETREAD_EXE));
        m_file = m_dir.filePath(QStringLiteral("Tessaly.mdb"));
        QVERIFY(Write(m_file));
    }

    void previewThenImport()
    {
        WindowFixture fx{QJsonObject()};
        QVERIFY(fx.ok());
        QVERIFY(fx.open());
        PasswordStore::Remove(LoginA);
        PasswordStore::Remove(LoginB);

        // The menu item.
        MainActions &a = fx.window->Actions();
        QVERIFY(a.MainMenuFile->actions().contains(a.ActionImportMdb));
        QCOMPARE(a.ActionImportMdb->text(), QStringLiteral("Tessaly.mdb から取り込む(&I)..."));
        a.MainMenuFile->popup(fx.window->mapToGlobal(QPoint(10, 30)));
        screenshot(a.MainMenuFile, "import-menu.png");
        a.MainMenuFile->close();

        QPointer<TFormMdbImport> w = fx.window->OpenMdbImport(m_file);
        QVERIFY(w);
        QVERIFY(waitForStep(*w, TFormMdbImport::Step::Preview));
        screenshot(w, "import-preview.png");
        // Nothing written yet; the preview counts per login.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_BidData")), 0);
        QTreeWidget *list = w->PreviewList();
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(list->topLevelItem(0)->text(0), LoginA + QStringLiteral("（新規）"));
        QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("追加 %1 / 既存 0").arg(DealsA - 1));
        QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("追加 600 / 既存 1"));
        QCOMPARE(list->topLevelItem(1)->text(3), QStringLiteral("追加 3 / 既存 0"));
        QVERIFY(w->PasswordQuestion()->isVisible());
        QVERIFY(w->PasswordQuestion()->isChecked());   // yes unless unticked

        QSignalSpy imported(w.data(), &TFormMdbImport::imported);
        w->ImportButton()->click();
        QVERIFY(waitForStep(*w, TFormMdbImport::Step::Done));
        QCOMPARE(imported.count(), 1);
        QVERIFY2(w->StatusText().contains(QStringLiteral("パスワードをキーリングに登録したログインID：buyer_a、Buyer_B")),
                 qPrintable(w->StatusText()));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_BidData")), DealsA - 1 + DealsB);
        QCOMPARE(PasswordStore::Read(LoginA), PasswordA);
        if (PasswordStore::Available()) {
            bool found = false;
            QCOMPARE(keyringEntry(LoginB, &found), PasswordB);
            QVERIFY(found);
        }
        w->close();
        // The window's lists and login bar know the new rows.
        QVERIFY(fx.waitForLists());
        QCOMPARE(fx.window->SessionState().RegisteredLogins.size(), 2);

        // A second look finds everything there: nothing to add.
        w = fx.window->OpenMdbImport(m_file);
        QVERIFY(waitForStep(*w, TFormMdbImport::Step::Preview));
        QCOMPARE(w->Summary().rowsToAdd, 0);
        QVERIFY(!w->ImportButton()->isEnabled());
        QVERIFY(!w->PasswordQuestion()->isVisible());
        w->close();

        // The passwords are in no file of the data folder.
        Db::CloseMainDatabase();
        for (const QString &name : QDir(fx.home()).entryList(QDir::Files)) {
            QFile f(QDir(fx.home()).filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            QVERIFY2(!bytes.contains(PasswordA.toUtf8()) && !bytes.contains(PasswordB.toUtf8()), qPrintable(name));
        }
        PasswordStore::Remove(LoginA);
        PasswordStore::Remove(LoginB);
    }

    void stopAndDamage()
    {
        WindowFixture fx{QJsonObject()};
        QVERIFY(fx.ok());
        QVERIFY(fx.open());
        QPointer<TFormMdbImport> w = fx.window->OpenMdbImport(m_file);
        QVERIFY(waitForStep(*w, TFormMdbImport::Step::Preview));
        // 中止 right after 取り込む: the rows written so far are undone.
        w->ImportButton()->click();
        QVERIFY(w->StopButton()->isVisible());
        w->StopButton()->click();
        QVERIFY(QTest::qWaitFor([&] { return w->CurrentStep() != TFormMdbImport::Step::Merging; }, 60000));
        QCOMPARE(w->CurrentStep(), TFormMdbImport::Step::Failed);
        QCOMPARE(w->StatusText(), QStringLiteral("中止しました。データベースは取り込む前のままです。"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_BidData")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_LoginId")), 0);
        w->close();

        // A spoilt page: the file and what was found, in the window.
        const QString spoilt = m_dir.filePath(QStringLiteral("spoilt.mdb"));
        JetWriter::Layout layout;
        QVERIFY(Write(spoilt, &layout));
        QVERIFY(JetWriter::SpoilPage(spoilt, layout.tables[QStringLiteral("T_BidData")].dataPages[1],
                                     QByteArray(JetWriter::PageSize, '\x5a')));
        w = fx.window->OpenMdbImport(spoilt);
        QVERIFY(waitForStep(*w, TFormMdbImport::Step::Failed));
        QVERIFY2(w->StatusText().contains(spoilt) && w->StatusText().contains(QStringLiteral("表 T_BidData のページ")),
                 qPrintable(w->StatusText()));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_BidData")), 0);
        w->close();
    }
};

QTEST_MAIN(TestMdbImportWindow)
#include "tst_mdbimport.moc"
