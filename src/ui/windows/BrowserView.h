#pragma once
// The widget a browser window shows: the page's view, or, when the browser
// engine could not be loaded (no page), the reason in the program's words.
class QWidget;
class WebPage;

QWidget *BrowserView(WebPage *page, QWidget *parent);
