#pragma once
// What the program and the browser engine module say to each other. The
// module (a shared library loaded at the first browser page) exports one
// function, WebModuleEntryName, that takes the program's side (WebHost) and
// returns its own (WebModule). Both sides are abstract classes with inline
// definitions only, so neither links the other.
#include <QList>
#include <QNetworkCookie>
#include <QString>
#include <QUrl>

#include <memory>

#include "site/WebPage.h"

class QObject;

// The cookies of the browser profile.
class WebCookieSide
{
public:
    virtual ~WebCookieSide() = default;
    // An object on the GUI thread that goes with the profile's cookies: calls
    // into this side are queued to it.
    virtual QObject *Context() = 0;
    virtual void SetCookie(const QNetworkCookie &cookie, const QUrl &origin) = 0;
    virtual void DeleteCookie(const QNetworkCookie &cookie, const QUrl &origin) = 0;
    // Reports every kept cookie to WebHost::CookieAdded.
    virtual void LoadAll() = 0;
};

// The program, as the module sees it.
class WebHost
{
public:
    virtual ~WebHost() = default;
    // The folder the profile keeps its files in.
    virtual QString ProfileDirectory() = 0;
    // The profile's cookies join the program's cookie store (and leave it).
    virtual void Attach(WebCookieSide *side) = 0;
    virtual void Detach(WebCookieSide *side) = 0;
    virtual void CookieAdded(WebCookieSide *side, const QNetworkCookie &cookie) = 0;
    virtual void CookieRemoved(WebCookieSide *side, const QNetworkCookie &cookie) = 0;
};

// The module, as the program sees it.
class WebModule
{
public:
    virtual ~WebModule() = default;
    // A page of the given kind on the program's browser profile.
    virtual std::unique_ptr<WebPage> CreatePage(WebPage::Kind kind) = 0;
    // Makes the browser profile (and with it the engine's own start) now, so
    // that the first page costs little; harmless when it is made already.
    virtual void PrepareProfile() = 0;
};

// extern "C" WebModule *tessaly_web_module(WebHost *host, int interfaceVersion)
inline constexpr const char *WebModuleEntryName = "tessaly_web_module";
inline constexpr int WebModuleInterfaceVersion = 3;
using WebModuleEntry = WebModule *(*)(WebHost *host, int interfaceVersion);
