#include "ui/windows/PostingWriteWindow.h"

#include "site/PostingBrowser.h"
#include "ui/windows/BrowserView.h"

#include <QStatusBar>

PostingWriteWindow::PostingWriteWindow(const QString &caption, QWidget *parent)
    : QMainWindow(parent), m_browser(new PostingBrowser(this))
{
    setWindowTitle(caption);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Without the browser engine every step fails with the reason, and the
    // window says it as well.
    m_view = BrowserView(m_browser->page(), this);
    setCentralWidget(m_view);
    statusBar()->showMessage(QString());
    resize(800, 600);
    connect(m_browser, &PostingBrowser::failed, this, [this](const QString &reason) {
        m_error = true;
        m_reason = reason;
        emit errorRaised(reason);
        close();
    });
}

// A page leaves the view that shows it blank when it goes first.
PostingWriteWindow::~PostingWriteWindow() = default;

void PostingWriteWindow::ShowBehind(QWidget *front)
{
    show();
    lower();
    if (front) {
        front->raise();
        front->activateWindow();
    }
}
