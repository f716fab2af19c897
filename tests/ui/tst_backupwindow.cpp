// Backups in the main window: the ファイル menu's commands, a copy taken
// now and listed with its counts, the copy of the day at close (checked at
// the next start, a failure told there), a damaged copy refused with the
// window's data untouched, the settings file out and in, and a restore that
// ends the run and is completed by the next start.
//
// With TESSALY_SCREENSHOTS=<folder> the menu and the window are saved there
// as pictures.
#include "DealWindowSupport.h"
#include "storage/Backup.h"
#include "ui/main/BackupController.h"
#include "ui/main/MainActions.h"
#include "ui/windows/FormBackup.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

using namespace DealWindow;

namespace {

// Answers the message boxes the window opens: OK to a question, and keeps
// the text of each box.
class Boxes
{
public:
    Boxes()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            texts << box->text();
            if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->accept();
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
};

void screenshot(QWidget *w, const QString &name)
{
    const QString folder = qEnvironmentVariable("TESSALY_SCREENSHOTS");
    if (!folder.isEmpty())
        w->grab().save(QDir(folder).filePath(name));
}

QStringList rows(QTreeWidget *list)
{
    QStringList out;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        QStringList cells;
        for (int c = 1; c < list->columnCount(); ++c)
            cells << list->topLevelItem(r)->text(c);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

int storedDeals()
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral("SELECT COUNT(*) FROM T_BidData"));
    Db::Exec(q);
    return q.next() ? q.value(0).toInt() : -1;
}

} // namespace

class TestBackupWindow : public QObject
{
    Q_OBJECT
    std::unique_ptr<WindowFixture> m_f;

    TFormNavi &w() const { return *m_f->window; }
    BackupController &backups() const { return w().Backups(); }
    QString backupFolder() const { return QDir(m_f->home()).filePath(QStringLiteral("backup")); }

    bool waitFinished(const std::function<void()> &command)
    {
        QSignalSpy done(&backups(), &BackupController::finished);
        command();
        return !done.isEmpty() || done.wait(60000);
    }
    TFormBackup *openWindow()
    {
        backups().ActionBackupRestore->trigger();
        return backups().Window();
    }

private slots:
    void init() { QVERIFY(openWithWonList(m_f, site(3))); }
    void cleanup() { m_f.reset(); }

    void menuAndBackupNow()
    {
        QStringList items;
        for (QAction *a : w().Actions().MainMenuFile->actions())
            items << a->text();
        const int at = int(items.indexOf(QStringLiteral("今すぐバックアップ(&B)")));
        QVERIFY(at > 0);
        QCOMPARE(items.mid(at), (QStringList{"今すぐバックアップ(&B)", "バックアップと復元(&R)...",
                                             "設定のエクスポート(&S)...", "設定のインポート(&O)...", "",
                                             "アプリケーションの終了(&X)"}));

        TFormBackup *window = openWindow();
        QVERIFY(window);
        QTRY_VERIFY(window->isVisible());
        QCOMPARE(window->ListViewBackup->topLevelItemCount(), 0);
        QVERIFY(!window->ButtonRestore->isEnabled());
        QVERIFY(waitFinished([&] { window->ButtonBackupNow->click(); }));
        QCOMPARE(rows(window->ListViewBackup).size(), 1);
        QVERIFY2(rows(window->ListViewBackup).first().startsWith(QStringLiteral("手動|")), qPrintable(rows(window->ListViewBackup).first()));
        QVERIFY(rows(window->ListViewBackup).first().endsWith(QStringLiteral("|3件|0件")));
        QVERIFY(window->ButtonRestore->isEnabled());
        QVERIFY2(m_f->messages().last().startsWith(QStringLiteral("バックアップを作成しました")), qPrintable(m_f->messages().last()));
        // A second one, and the keep count changed in the window goes to setting.ini.
        QVERIFY(waitFinished([&] { w().Backups().BackupNow(); }));
        QCOMPARE(window->ListViewBackup->topLevelItemCount(), 2);
        window->SpinKeep->setValue(4);
        QCOMPARE(Backup::ReadOptions(IniFile()).keepNewest, 4);
        window->resize(720, 520);
        screenshot(window, QStringLiteral("backup-window.png"));
        QMenu *file = w().Actions().MainMenuFile;
        file->popup(w().mapToGlobal(QPoint(10, 30)));
        QTRY_VERIFY(file->isVisible());
        screenshot(file, QStringLiteral("file-menu.png"));
        file->hide();
    }

    // Closing writes the copy of the day; the next start checks it (and a
    // second close that day writes none). A copy that cannot be written is
    // told at the next start.
    void copyAtCloseAndAtTheNextStart()
    {
        QVERIFY(Backup::AutomaticDue(backupFolder(), QDate::currentDate()));
        w().close();
        QVERIFY(!Backup::AutomaticDue(backupFolder(), QDate::currentDate()));
        QVERIFY(Backup::List(backupFolder()).isEmpty());   // written, not checked yet

        m_f->window.reset();
        QVERIFY(m_f->open());
        QVERIFY(waitFinished([&] { backups().Started(0); }));
        const QVector<Backup::Copy> copies = Backup::List(backupFolder());
        QCOMPARE(copies.size(), 1);
        QCOMPARE(copies.first().kind, Backup::Kind::Automatic);
        QCOMPARE(copies.first().deals, 3);
        QVERIFY(m_f->messages().last().startsWith(QStringLiteral("前回終了時のバックアップを確かめました")));
        w().close();
        QCOMPARE(QDir(backupFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);

        // The backup folder is a file now: the copy cannot be made.
        m_f->window.reset();
        QVERIFY(QDir(backupFolder()).removeRecursively());
        {
            QFile blocker(backupFolder());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        QVERIFY(m_f->open());
        w().close();
        m_f->window.reset();
        QVERIFY(m_f->open());
        QVERIFY2(m_f->messages().join(QLatin1Char('\n')).contains(QStringLiteral("前回終了するときのバックアップを作れませんでした")),
                 qPrintable(m_f->messages().join(QLatin1Char('\n'))));
    }

    void damagedCopyIsRefused()
    {
        QVERIFY(waitFinished([&] { backups().BackupNow(); }));
        const Backup::Copy copy = Backup::List(backupFolder()).first();
        QFile database(QDir(copy.folder).filePath(QStringLiteral("Tessaly.db")));
        QVERIFY(database.resize(database.size() / 2));

        TFormBackup *window = openWindow();
        QVERIFY(window);
        Boxes boxes;
        QVERIFY(waitFinished([&] { window->ButtonRestore->click(); }));
        QTRY_COMPARE(boxes.texts.size(), 2);
        QVERIFY2(boxes.texts.at(1).contains(QStringLiteral("壊れているため、戻せません")), qPrintable(boxes.texts.at(1)));
        QVERIFY(!Backup::RestartRequested());
        QVERIFY(!Backup::RestorePending(m_f->home()));
        QVERIFY(w().isVisible());
        QCOMPARE(storedDeals(), 3);
        QCOMPARE(Backup::List(backupFolder()).size(), 1);   // no copy of the current data was needed
    }

    void settingsOutAndIn()
    {
        const QString file = QDir(m_f->home()).filePath(QStringLiteral("out.json"));
        backups().ExportSettingsTo(file);
        QVERIFY2(m_f->messages().last().contains(QStringLiteral("パスワードは含みません")), qPrintable(m_f->messages().last()));

        Boxes boxes;
        const QString foreign = QDir(m_f->home()).filePath(QStringLiteral("foreign.json"));
        {
            QFile f(foreign);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("{\"anything\": 1}");
        }
        backups().ImportSettingsFrom(foreign);
        QTRY_COMPARE(boxes.texts.size(), 1);
        QVERIFY2(boxes.texts.first().contains(QStringLiteral("設定ファイルではありません")), qPrintable(boxes.texts.first()));

        QVERIFY(waitFinished([&] { backups().ImportSettingsFrom(file); }));
        QVERIFY2(m_f->messages().last().startsWith(QStringLiteral("設定を「")), qPrintable(m_f->messages().last()));
        QCOMPARE(Backup::List(backupFolder()).first().kind, Backup::Kind::BeforeImport);
    }

    // Last: it asks for the program to start again, which stays asked for
    // the rest of this process.
    void restoreEndsTheRunAndTheNextStartCompletesIt()
    {
        QVERIFY(waitFinished([&] { backups().BackupNow(); }));
        QSqlQuery add = Db::CreateQuery(QStringLiteral("INSERT INTO T_BidData(Aid,LoginId) VALUES('later','buyer_1')"));
        Db::Exec(add);
        QCOMPARE(storedDeals(), 4);

        TFormBackup *window = openWindow();
        QVERIFY(window);
        QSignalSpy closed(&w(), &TFormNavi::closed);
        Boxes boxes;
        QVERIFY(waitFinished([&] { window->ButtonRestore->click(); }));
        QVERIFY(closed.count() == 1 || closed.wait(10000));
        QVERIFY(Backup::RestartRequested());
        QVERIFY(Backup::RestorePending(m_f->home()));
        // Nothing live changed yet; the current data is kept as a copy.
        QCOMPARE(Backup::List(backupFolder()).first().kind, Backup::Kind::BeforeRestore);
        QCOMPARE(Backup::List(backupFolder()).first().deals, 4);

        // The next start (what main does before the window opens).
        m_f->window.reset();
        QVERIFY(!Backup::CompleteRestore(m_f->home()).isEmpty());
        QVERIFY(m_f->open());
        QCOMPARE(storedDeals(), 3);
        QVERIFY2(m_f->messages().join(QLatin1Char('\n')).contains(QStringLiteral("のバックアップに戻しました")),
                 qPrintable(m_f->messages().join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestBackupWindow)
#include "tst_backupwindow.moc"
