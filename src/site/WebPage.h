#pragma once
// One page of the embedded browser, as the program sees it. The browser
// engine lives in a module of its own that is loaded at the first page (see
// WebEngine.h), so the program starts without it; this class is the whole of
// what the program asks of a page. A page lives on the GUI thread.
//
// Only abstract functions and plain members: the module implements it
// without linking the program's libraries.
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

class QWidget;

class WebPage
{
public:
    enum class Kind {
        Login,     // script dialogs only while not silent; nothing opens a window
        Posting,   // no script dialogs; asking for a new window is reported
        Browsing,  // what would open a new window opens in this page instead
    };
    enum class Action { Stop, Back, Forward, Undo, Redo, Cut, Copy, Paste, SelectAll };

    virtual ~WebPage() = default;

    virtual void Load(const QUrl &url) = 0;
    virtual void Trigger(Action action) = 0;
    // Runs the script in the loaded document; `answer` gets its result (an
    // invalid value when the page went away first).
    virtual void RunScript(const QString &script, std::function<void(const QVariant &)> answer) = 0;
    virtual void SetSilent(bool silent) = 0;
    virtual bool Loading() const = 0;
    virtual QUrl Url() const = 0;
    // A widget that shows the page. The page stays its owner's; a view left
    // when the page goes shows nothing.
    virtual QWidget *CreateView(QWidget *parent) = 0;

    // What the page reports (set by the owner).
    std::function<void()> LoadStarted;
    std::function<void(bool ok)> LoadFinished;
    std::function<void()> NewWindowAsked;   // Posting pages
    // Browsing pages: asked before the page goes to an address (the first
    // address, a link, a script, a window the page opens); false keeps the
    // page where it is. Unset, only http and https pages load. The engine
    // itself hands no address to the desktop.
    std::function<bool(const QUrl &url)> AcceptAddress;
};
