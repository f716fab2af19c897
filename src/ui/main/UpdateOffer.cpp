/*
 * Runs the version check once per run through SiteAsk::Do, then, back in this object's context,
 * picks a path. With nothing new, done() is emitted at once. An update the check marks as not
 * needing a question goes straight to the download window, or only reports a file already saved.
 * Otherwise a question box decides. The boxes and the download window open non-modally and delete
 * themselves on close; their finished signals carry the flow on, and every branch ends by emitting
 * done(). m_question, m_window and m_note are QPointers, so each reads null once its window is
 * gone.
 */
#include "ui/main/UpdateOffer.h"

#include "core/Constants.h"
#include "jobs/CheckVersion.h"
#include "site/SiteAsk.h"
#include "site/UpdateDownload.h"
#include "ui/main/ShellPort.h"
#include "ui/windows/FormVersionUpExeDownLoad.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

#include <memory>

UpdateOffer::UpdateOffer(ShellPort &shell, QObject *parent) : QObject(parent), m_shell(shell)
{
    // The default opener hands the folder to the desktop as a local-file URL. saved() calls it
    // only while it is set, so clearing it leaves the folder unopened.
    OpenFolder = [](const QString &folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
}

void UpdateOffer::Start()
{
    // A second Start() in the same run returns here; the flag is never reset.
    if (m_started)
        return;
    m_started = true;
    // The check and the saved-file answer live in shared pointers because both lambdas use them:
    // the background step writes them and the follow-up step reads them.
    auto check = std::make_shared<CheckVersion>(CheckVersion::ForThisProgram());
    // Whether the announced file is the one saved already (read off the GUI
    // thread, with the question to the folder).
    auto saved = std::make_shared<bool>(false);
    SiteAsk::Do(
        this,
        [check, saved, target = targetPath()] {
            check->Run();
            // The saved file is compared with the announced checksum only when there is something
            // to offer; otherwise `saved` stays false.
            if (check->ExeUpdateAvailable() || check->MdbUpdateAvailable())
                *saved = UpdateDownload::AlreadySaved(target, check->Sha256());
        },
        [this, check, saved] { offer(*check, *saved); });
}

QString UpdateOffer::targetPath()
{
    return QDir(Tessaly::AppDirectory()).filePath(QString::fromLatin1(Tessaly::UpdateExeName));
}

void UpdateOffer::offer(const CheckVersion &check, bool alreadySaved)
{
    // Neither a newer program nor a newer database was announced, so the offer ends here.
    if (!check.ExeUpdateAvailable() && !check.MdbUpdateAvailable()) {
        emit done();
        return;
    }
    // A newer database layout is the weightier news.
    const bool database = check.MdbUpdateAvailable();
    // In this branch no question is asked: it goes straight to the saved-file message or to the
    // download window.
    if (check.UpdateWithoutAsking()) {
        // The same file is never fetched twice: the user is reminded of it.
        if (alreadySaved) {
            m_shell.AddMessage(QStringLiteral("新しいバージョンの更新ファイルはダウンロード済みです：")
                               + QDir::toNativeSeparators(targetPath()));
            emit done();
            return;
        }
        download(database, check);
        return;
    }
    const QString text = database
        ? QStringLiteral("TessalyMDBの新しいバージョンが公開されています。\n"
                         "MDBのバージョンが古いと新しいTessalyが使用できない場合があります。\n\n"
                         "MDBのアップデートをしますか？")
        : QStringLiteral("Tessalyの新しいバージョンが公開されています。\nTessalyをアップデートしますか？");
    // open() keeps start-up running instead of blocking. WA_DeleteOnClose frees the box after it
    // closes, and m_question then reads null.
    auto *box = new QMessageBox(QMessageBox::Question,
                                database ? QStringLiteral("MDBアップデート") : QStringLiteral("アップデート"), text,
                                QMessageBox::Ok | QMessageBox::Cancel, m_shell.DialogParent());
    box->setObjectName(QStringLiteral("UpdateQuestion"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_question = box;
    // The check is copied into the handler because the caller's object is not kept alive until the
    // user answers.
    const CheckVersion copy = check;
    connect(box, &QMessageBox::finished, this, [this, database, copy, alreadySaved](int answer) {
        // Any answer other than Ok, including closing the box, ends the offer. Ok with the file
        // already saved skips the download and goes straight to the note.
        if (answer != QMessageBox::Ok)
            emit done();
        else if (alreadySaved)
            saved(targetPath());
        else
            download(database, copy);
    });
    box->open();
}

void UpdateOffer::download(bool database, const CheckVersion &check)
{
    // The path is taken once and captured, so the finished handler reports the same file the
    // window was told to write.
    const QString target = targetPath();
    auto *window = new TFormVersionUpExeDownLoad(m_shell.DialogParent());
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->Prepare(database ? TFormVersionUpExeDownLoad::Mode::Database : TFormVersionUpExeDownLoad::Mode::Program,
                    QUrl(check.UpdateFileUrl()), check.Sha256(), target);
    m_window = window;
    // Downloaded() is read in the finished handler, before the deferred deletion that
    // WA_DeleteOnClose schedules.
    connect(window, &QDialog::finished, this, [this, window, target] {
        // Only a completed download leads to the note; a cancel or a failure ends with done().
        if (window->Downloaded())
            saved(target);
        else
            emit done();
    });
    window->open();
}

void UpdateOffer::saved(const QString &path)
{
    // The folder of the saved file is the one opened and named in the note.
    const QString folder = QFileInfo(path).absolutePath();
    m_shell.AddMessage(QStringLiteral("新しいバージョンの更新ファイルを保存しました：") + QDir::toNativeSeparators(path));
    if (OpenFolder)
        OpenFolder(folder);
    // The note names the file and its folder and states that the program never runs the file. Its
    // finished signal emits done(), which closes the offer.
    auto *box = new QMessageBox(
        QMessageBox::Information, QStringLiteral("アップデート"),
        QStringLiteral("新しいバージョンの更新ファイル「%1」をダウンロードし、公開されているチェックサムで確認しました。\n"
                       "保存先：%2\n\n"
                       "Tessalyを終了してから、このファイルで新しいバージョンをインストールしてください。"
                       "Tessalyがこのファイルを実行することはありません。")
            .arg(QFileInfo(path).fileName(), QDir::toNativeSeparators(folder)),
        QMessageBox::Ok, m_shell.DialogParent());
    box->setObjectName(QStringLiteral("UpdateSavedBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_note = box;
    connect(box, &QMessageBox::finished, this, &UpdateOffer::done);
    box->open();
}
