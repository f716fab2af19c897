#include "ui/windows/PostingWriteWindow.h"

#include "site/PostingBrowser.h"

#include <QStatusBar>
#include <QWebEngineView>

PostingWriteWindow::PostingWriteWindow(const QString &caption, QWidget *parent)
    : QMainWindow(parent), m_browser(new PostingBrowser(this)), m_view(new QWebEngineView(this))
{
    setWindowTitle(caption);
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_view->setPage(m_browser->page());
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

PostingWriteWindow::~PostingWriteWindow()
{
    // The page goes before the view that shows it.
    m_view->setPage(nullptr);
}

void PostingWriteWindow::ShowBehind(QWidget *front)
{
    show();
    lower();
    if (front) {
        front->raise();
        front->activateWindow();
    }
}
