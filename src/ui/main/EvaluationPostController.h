#pragma once
// Evaluation posting from the main window: the batch from the evaluation
// template list (the template's rating, comment and flags for every selected
// row that needs an evaluation), and the evaluation window of one auction
// ("評価投稿(&I)..."). The batch's job walks the rows on its thread; each
// row's page steps run here, on the GUI thread, in a write window of its own.
// A row whose evaluation may have been posted is reported as such and never
// posted again.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class JobHome;
class MainActions;
class ShellPort;
class TFormEvaluationWrite;
class TFrameBid;
class ThreadEvaluationSend;
struct MainWindowSettings;

class EvaluationPostController : public QObject
{
    Q_OBJECT
public:
    EvaluationPostController(ShellPort &shell, JobHome &jobs, MainActions &actions, const MainWindowSettings &settings,
                             std::function<QList<TFrameBid *>()> frames, std::function<TFrameBid *()> activeFrame,
                             QObject *parent = nullptr);
    ~EvaluationPostController() override;

    // The OK/Cancel question; the shell's unless replaced (tests).
    std::function<bool(const QString &)> Ask;

    // An evaluation template of the template list was chosen.
    bool StartEvaluationBatch(const QString &templateName);
    // "評価投稿(&I)...": the evaluation window of the first selected row.
    void OpenEvaluationWindow();

private:
    void postItem(int index);
    void endBatch();

    ShellPort &m_shell;
    JobHome &m_jobs;
    MainActions &m_actions;
    const MainWindowSettings &m_settings;
    std::function<QList<TFrameBid *>()> m_frames;
    std::function<TFrameBid *()> m_activeFrame;
    QPointer<ThreadEvaluationSend> m_worker;
    QPointer<TFormEvaluationWrite> m_write;
    bool m_running = false;
};
