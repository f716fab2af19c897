#pragma once
// The hidden browser the program logs in with. It drives the site's own login
// form; the session cookies it receives are shared with the page transport, so
// every later page request belongs to the logged-in account.
//
// The page is made at first use (the web engine starts only then). Its
// navigations keep `Navigating` up to date; the waits turn the event loop in
// 25 ms steps, so the window keeps answering, and give up after a time limit so
// a page that never completes cannot hold the program forever.
#include <QObject>
#include <QString>
#include <QUrl>

class QWebEnginePage;
class QWebEngineProfile;

class LoginBrowser : public QObject
{
    Q_OBJECT
public:
    explicit LoginBrowser(QObject *parent = nullptr);
    ~LoginBrowser() override;

    // Loads `url` and waits until the document is complete. False when the
    // page did not load or did not complete within the time limit.
    bool NavigateAndWait(const QUrl &url);

    // In the loaded document: the text input named "login" gets `id`, the
    // password input named "passwd" gets `password`, and the form of the last
    // input button labelled "ログイン" is submitted; then waits for the answer
    // page. False when there was no such button (nothing is submitted) or the
    // answer did not complete within the time limit.
    bool FillAndSubmit(const QString &id, const QString &password);

    // No script dialogs or error boxes while set (the login runs unattended).
    void SetSilent(bool silent);

    QWebEnginePage *page();
    bool Navigating() const { return m_navigating; }

    // The longest wait for one page, in milliseconds (60 s unless changed).
    void SetWaitLimit(int ms) { m_waitLimitMs = ms; }
    int WaitLimit() const { return m_waitLimitMs; }

    // The profile the login runs in: the one shared with the page transport.
    static QWebEngineProfile *SharedProfile();

private:
    bool waitWhileNavigating();
    void turnEventLoop(int ms);

    QWebEnginePage *m_page = nullptr;
    bool m_navigating = false;
    bool m_lastLoadOk = false;
    bool m_silent = false;
    int m_waitLimitMs = 60000;
};
