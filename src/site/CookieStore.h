#pragma once
// The one cookie store of the process, shared by the program's own requests
// (`html`) and the embedded browser.
//
// Every `html` request takes its cookies from here and files the cookies its
// response sets or deletes here. A browser profile attached with
// attachBrowser() feeds the store with every cookie it adds or removes (a
// login done in the browser), and receives every change that a response of
// `html` makes. The store can be used from any thread; the browser side is
// touched only on the GUI thread. Without an attached profile the store simply
// lives in memory.
#include <QList>
#include <QNetworkCookie>
#include <QUrl>

class QNetworkCookieJar;
class QObject;
class WebCookieSide;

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

    // Shares the store with a browser profile's cookies, both ways: the
    // store's cookies go to the browser, and the browser reports its kept ones
    // (and every later change) through browserAdded/browserRemoved. Call on
    // the GUI thread. Attaching the same side twice does nothing; a side is
    // detached before it goes.
    static void attachBrowser(WebCookieSide *browser);
    static void detachBrowser(WebCookieSide *browser);
    static void browserAdded(WebCookieSide *source, const QNetworkCookie &cookie);
    static void browserRemoved(WebCookieSide *source, const QNetworkCookie &cookie);

    // The lasting cookies the browser profile kept from an earlier run (a
    // session that stays logged in), read straight from its files into the
    // store, so the program's own requests carry them before the browser
    // engine starts. Cookies the browser keeps encrypted, session cookies and
    // expired ones are left out. Returns how many were taken.
    static int loadPersistedCookies(const QString &profileDir = QString());
    static QString defaultProfileDir();
};
