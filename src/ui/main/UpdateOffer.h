#pragma once
// The update offer at the first show: the version check asks the maker's
// update folder off the GUI thread; when a newer program or database layout
// is published the user is asked (unless the folder says to update without
// asking), the checked update file is fetched into the data folder, the folder
// is opened in the desktop's file manager and the user is told how to install
// it. The program never runs the file, and the start goes on meanwhile. The
// database update is offered only while the announced layout is newer than
// the one in use; an announced file that is saved already is not fetched
// again.
#include <QObject>
#include <QPointer>

#include <functional>

#include <QMessageBox>

#include "ui/windows/FormVersionUpExeDownLoad.h"

class CheckVersion;
class ShellPort;

class UpdateOffer : public QObject
{
    Q_OBJECT
public:
    UpdateOffer(ShellPort &shell, QObject *parent = nullptr);

    // Starts the check (once per run).
    void Start();
    // Opens a folder in the desktop's file manager (tests put a stand-in here).
    std::function<void(const QString &folder)> OpenFolder;

    // The question, the download window and the closing note while they are open.
    QMessageBox *Question() const { return m_question; }
    TFormVersionUpExeDownLoad *Window() const { return m_window; }
    QMessageBox *Note() const { return m_note; }

signals:
    // The check, and whatever it offered, is over.
    void done();

private:
    // Where the update file is saved (the data folder).
    static QString targetPath();
    // `alreadySaved`: the announced file is there already (not fetched again).
    void offer(const CheckVersion &check, bool alreadySaved);
    void download(bool database, const CheckVersion &check);
    void saved(const QString &path);

    ShellPort &m_shell;
    QPointer<QMessageBox> m_question;
    QPointer<TFormVersionUpExeDownLoad> m_window;
    QPointer<QMessageBox> m_note;
    bool m_started = false;
};
