#pragma once
// Navi posting as the main window runs it: the reply window's single post and
// the batch from the navi template tree (one message per seller, the chosen
// template filled for each auction). A posting job walks the items on its
// thread; each item's page steps run here, on the GUI thread, in the navi
// write window (one at a time, freed when the job ends). After a confirmed
// post the chosen flags are set (for the job's login only) and, once the job
// has ended, the posted auctions' navi is downloaded again.
//
// Nothing is ever posted twice: a post that may have happened is reported as
// such and never retried; a stop after the posting button has been pressed
// lets that item finish.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

#include "core/NaviBatchPick.h"
#include "storage/TemplateFlags.h"

class JobHome;
class MainActions;
class NaviDownloadController;
class ShellPort;
class TFormNaviWrite;
class TFrameBid;
class ThreadNaviSend;
struct MainWindowSettings;

struct NaviSingleRequest
{
    QString loginId;
    QString aid;
    QString title;
    QString sellerId;
    int subjectKind = 0;
    QString text;
    TemplateFlags flags{};
    bool pluralUpdate = false;
    int tabId = 0;
};

class NaviPostController : public QObject
{
    Q_OBJECT
public:
    NaviPostController(ShellPort &shell, JobHome &jobs, NaviDownloadController &downloads, MainActions &actions,
                       const MainWindowSettings &settings, std::function<QList<TFrameBid *>()> frames,
                       std::function<TFrameBid *()> activeFrame, QObject *parent = nullptr);
    ~NaviPostController() override;

    // The OK/Cancel question; the shell's unless replaced (tests).
    std::function<bool(const QString &)> Ask;
    // Whether the template footer is added to short messages (PrInsert).
    std::function<bool()> PrInsert;

    // A navi template of the template tree was chosen.
    bool StartNaviBatch(const QString &templateName);

    // The reply window's send. `pointOfNoReturn` runs just before the posting
    // button is pressed; `completion` runs once with the result (a PostStatus
    // and its text), also when the job could not start. False when another
    // job runs (nothing starts, completion does not run).
    bool StartSingle(const NaviSingleRequest &request, QObject *owner, std::function<void()> pointOfNoReturn,
                     std::function<void(int status, const QString &text)> completion);
    // The reply window's stop question: hold the post, let it go on, stop it.
    void Pause();
    void Resume();
    void RequestStop();
    bool Sending() const;

    TFormNaviWrite *WriteWindow() const;

private:
    struct Run;
    void startJob(Run *run);
    void postItem(int index);
    void jobFinished();
    void endRun(int lastStatus);
    QList<NaviSingleRequest> batchItems(const QString &loginId, const QString &templateName, int tabId,
                                        const QList<NaviBatchRow> &rows);

    ShellPort &m_shell;
    JobHome &m_jobs;
    NaviDownloadController &m_downloads;
    MainActions &m_actions;
    const MainWindowSettings &m_settings;
    std::function<QList<TFrameBid *>()> m_frames;
    std::function<TFrameBid *()> m_activeFrame;
    Run *m_run = nullptr;
    QPointer<ThreadNaviSend> m_worker;
    QPointer<TFormNaviWrite> m_write;
};
