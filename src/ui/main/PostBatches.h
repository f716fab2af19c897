#pragma once
// The two batch postings from the template side bar: a navi template to the
// selected rows (one message per seller, the template filled for each deal,
// never with the footer) and an evaluation template to the selected rows that
// need an evaluation. Each builds post requests and hands them to the one
// posting path (PostController).
//
// The deals (login, auction, seller, title, address) are taken from the list
// when the template is chosen, before any question: a list refilled while a
// question is open (a download finishing) cannot point the batch at other
// deals.
#include <QObject>
#include <QString>

#include <functional>

class JobHome;
class PostController;
class ShellPort;
class TFrameBid;
struct PostRequest;

class PostBatches : public QObject
{
    Q_OBJECT
public:
    PostBatches(ShellPort &shell, JobHome &jobs, PostController &posts, std::function<TFrameBid *()> activeFrame,
                QObject *parent = nullptr);

    // The OK/Cancel question; the shell's unless replaced (tests).
    std::function<bool(const QString &)> Ask;

    bool StartNaviBatch(const QString &templateName);
    bool StartEvaluationBatch(const QString &templateName);

private:
    struct Deal;
    // The selected deals of the active list, taken before the batch's
    // question; none (with the reason on the message list) when no row is
    // selected, a job runs or the user said Cancel.
    QList<Deal> confirmedDeals(const QString &templateName, const QString &question, QString *loginId, int *tabId);
    // Leaves out the deals whose last post may have happened unless the user
    // says they checked them, starts the rest; the end line when nothing starts.
    bool start(QList<PostRequest> requests, const QString &endLine);

    ShellPort &m_shell;
    JobHome &m_jobs;
    PostController &m_posts;
    std::function<TFrameBid *()> m_activeFrame;
};
