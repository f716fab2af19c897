#include "ui/windows/PostingWriteWindow.h"

#include "site/PostingBrowser.h"
#include "site/WebEngine.h"

#include <QLabel>
#include <QStatusBar>

PostingWriteWindow::PostingWriteWindow(const QString &caption, QWidget *parent)
    : QMainWindow(parent), m_browser(new PostingBrowser(this))
{
    setWindowTitle(caption);
    setAttribute(Qt::WA_ShowWithoutActivating);
    if (WebPage *page = m_browser->page()) {
        m_view = page->CreateView(this);
    } else {
        // Every step fails with the reason; the window says it as well.
        auto *missing = new QLabel(WebEngine::ErrorText(), this);
        missing->setAlignment(Qt::AlignCenter);
        m_view = missing;
    }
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
    // The view goes before the page it shows.
    delete m_view;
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
