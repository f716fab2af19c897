#pragma once
// The one cookie store of the process, shared by the program's own requests
// (`html`) and the embedded browser.
//
// Every `html` request takes its cookies from here and files the cookies its
// response sets or deletes here. A browser profile attached with
// attachProfile() feeds the store with every cookie it adds or removes (a
// login done in the browser), and receives every change that a response of
// `html` makes. The store can be used from any thread; the browser side is
// touched only on the GUI thread. Without an attached profile the store simply
// lives in memory.
#include <QList>
#include <QNetworkCookie>
#include <QUrl>

class QNetworkCookieJar;
class QObject;
class QWebEngineProfile;

class CookieStore
{
public:
    // A cookie jar for one network manager that reads and writes this store.
    static QNetworkCookieJar *createJar(QObject *parent = nullptr);

    // Cookies to send to the address.
    static QList<QNetworkCookie> cookiesForUrl(const QUrl &url);
    // Files the cookies a response from the address set (an expired cookie
    // deletes the stored one). Returns true when anything was stored.
    static bool setCookiesFromUrl(const QList<QNetworkCookie> &cookies, const QUrl &url);
    // Every stored cookie.
    static QList<QNetworkCookie> allCookies();

    // Shares the store with the profile's cookies, both ways: its stored
    // cookies are loaded into the store and the store's cookies into it.
    // Call on the GUI thread. Attaching the same profile twice does nothing.
    static void attachProfile(QWebEngineProfile *profile);

    // The browser profile of the program: persistent, named, kept under
    // AppDirectory()/browser, attached to the store. Made on the first call
    // (which starts the browser engine); call on the GUI thread.
    static QWebEngineProfile *defaultProfile();

    // The lasting cookies the browser profile kept from an earlier run (a
    // session that stays logged in), read straight from its files into the
    // store, so the program's own requests carry them before the browser
    // engine starts. Cookies the browser keeps encrypted, session cookies and
    // expired ones are left out. Returns how many were taken.
    static int loadPersistedCookies(const QString &profileDir = QString());
    static QString defaultProfileDir();
};
