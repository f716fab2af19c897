#pragma once
// The hidden browser the program logs in with. It drives the site's own login
// form; the session cookies it receives are shared with the page transport, so
// every later page request belongs to the logged-in account.
//
// The page is made at first use (the web engine starts only then, in steps
// that leave the window answering between them: WebEngine::Prepare). Every step
// answers by a signal and gives up after a time limit, so a page that never
// completes cannot hold the program; the window keeps answering meanwhile.
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QTimer;
class WebPage;

class LoginBrowser : public QObject
{
    Q_OBJECT
public:
    explicit LoginBrowser(QObject *parent = nullptr);
    ~LoginBrowser() override;

    // Loads `url`; loaded() follows once the document is complete, failed
    // or given up.
    void Navigate(const QUrl &url);

    // In the loaded document: the text input named "login" gets `id`, the
    // password input named "passwd" gets `password`, and the form of the last
    // input button labelled "ログイン" is submitted. filled() says whether a
    // form was sent; when it was, loaded() follows for the answer page.
    void FillAndSubmit(const QString &id, const QString &password);

    // Ends a navigation under way (loaded(false) follows when one was).
    void Stop();

    // The same steps for callers that wait (tests): false when the page did
    // not load, or no form was sent, or the answer did not complete in time.
    bool NavigateAndWait(const QUrl &url);
    bool FillAndSubmitAndWait(const QString &id, const QString &password);

    // No script dialogs or error boxes while set (the login runs unattended).
    void SetSilent(bool silent);

    // The page, made at first use; nothing when the browser engine cannot be
    // loaded (WebEngine::ErrorText() says why: every step then fails).
    WebPage *page();
    bool Navigating() const { return m_navigating; }

    // The longest wait for one page, in milliseconds (60 s unless changed).
    void SetWaitLimit(int ms) { m_waitLimitMs = ms; }
    int WaitLimit() const { return m_waitLimitMs; }

signals:
    void loaded(bool ok);
    void filled(bool submitted);

private:
    void finishLoad(bool ok);

    std::unique_ptr<WebPage> m_page;
    QTimer *m_limit = nullptr;
    bool m_navigating = false;
    bool m_silent = false;
    bool m_awaitingAnswer = false;
    int m_waitLimitMs = 60000;
    quint64 m_fillSerial = 0;
    quint64 m_navigateSerial = 0;
};
