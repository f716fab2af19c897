#pragma once
// The window around the browser page a post is made through: the page fills
// it, a status bar sits below. The window shows what the steps do; the user
// normally sees it only behind the window that started the post.
//
// Its error flag is set when a page fails to load or asks for a new window;
// the window then closes, and the steps under way end with a failure.
#include <QMainWindow>

class PostingBrowser;

class PostingWriteWindow : public QMainWindow
{
    Q_OBJECT
public:
    PostingWriteWindow(const QString &caption, QWidget *parent = nullptr);
    ~PostingWriteWindow() override;

    PostingBrowser &browser() const { return *m_browser; }
    bool ErrorFlag() const { return m_error; }
    QString ErrorReason() const { return m_reason; }
    // Each post of a batch starts with a clear flag: a page that failed for
    // one deal does not fail the next deals untried.
    void ClearError()
    {
        m_error = false;
        m_reason.clear();
    }
    // Shows the window behind the others (the starter stays in front).
    void ShowBehind(QWidget *front);

signals:
    void errorRaised(const QString &reason);

private:
    PostingBrowser *m_browser;
    QWidget *m_view = nullptr;
    bool m_error = false;
    QString m_reason;
};
