/*
 * Returns the page's own view when there is a page; otherwise it returns a centred, word-wrapped
 * label with the engine's error text. Both are parented to `parent`.
 */
#include "ui/windows/BrowserView.h"

#include "site/WebEngine.h"

#include <QLabel>

QWidget *BrowserView(WebPage *page, QWidget *parent)
{
    if (page)
        return page->CreateView(parent);
    auto *missing = new QLabel(WebEngine::ErrorText(), parent);
    missing->setAlignment(Qt::AlignCenter);
    missing->setWordWrap(true);
    return missing;
}
