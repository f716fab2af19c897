/*
 * Builds the site's addresses: each host getter reads its key of the site section through IniFile
 * at the moment of the call, with a built-in default, and the address builders join those hosts
 * with fixed paths and queries. The "At" variants take a host read earlier, so a caller can build
 * addresses without reading settings; ItemPageUrl and ContactPageUrl simply pass the current item
 * host to them.
 */
#include "site/Endpoints.h"

#include "core/Constants.h"
#include "storage/IniFile.h"

#include <QUrl>

namespace Endpoints {

namespace {

// A new IniFile is read on every call, so nothing is cached and each getter returns whatever the
// file holds at that moment.
QString setting(const char *key, const QString &def)
{
    return IniFile().ReadString(QLatin1String(Tessaly::SectionSite), QLatin1String(key), def);
}

} // namespace

QString LoginSecureUrl() { return setting("LoginSecureUrl", QStringLiteral("https://login.yahoo.co.jp")); }
QString LoginPlainUrl() { return setting("LoginPlainUrl", QStringLiteral("http://login.yahoo.co.jp")); }
QString PortalTopUrl() { return setting("PortalTopUrl", QStringLiteral("http://www.yahoo.co.jp/")); }
QString ClosedUserUrl()
{
    return setting("ClosedUserUrl", QStringLiteral("http://closeduser.auctions.yahoo.co.jp"));
}
QString UserUrl() { return setting("UserUrl", QStringLiteral("http://user.auctions.yahoo.co.jp")); }
QString ItemUrl() { return setting("ItemUrl", QStringLiteral("http://page.auctions.yahoo.co.jp")); }
QString ApiUrl() { return setting("ApiUrl", QStringLiteral("http://auctions.yahooapis.jp")); }
QString AppId()
{
    return setting("AppId",
                   QStringLiteral("Zq8rTnLw2vBk5HfYc0pXm3sJd7GaQe4uNt6yWi9oRb1KlVh_SxMfCg2DzPj8nUe5Ay0-"));
}
QString UpdateUrl() { return setting("UpdateUrl", QStringLiteral("https://tessaly.example.jp/update")); }

QString EditHost(const QString &itemUrl)
{
    // Host of the item address: after "://" up to the next "/".
    int hostStart = itemUrl.indexOf(QLatin1String("://"));
    hostStart = hostStart < 0 ? 0 : hostStart + 3;
    int hostEnd = itemUrl.indexOf(QLatin1Char('/'), hostStart);
    if (hostEnd < 0)
        hostEnd = int(itemUrl.size());
    const QString host = itemUrl.mid(hostStart, hostEnd - hostStart);

    QString number;
    // `dot` is the first "." anywhere in the host, so for "page3.x" page is 0 and dot is 5, giving
    // "3"; for "page.x" dot is 4, not past 4, so the number stays empty.
    const int page = host.indexOf(QLatin1String("page"));
    const int dot = host.indexOf(QLatin1Char('.'));
    if (page >= 0 && dot > page + 4)
        number = host.mid(page + 4, dot - page - 4);
    return setting("EditHostPrefix", QStringLiteral("http://edit")) + number
        + setting("EditHostSuffix", QStringLiteral(".auctions.yahoo.co.jp"));
}

QString LoginPageUrl()
{
    // The portal address goes into the .done value as it stands, without percent-encoding.
    return LoginSecureUrl() + QStringLiteral("/config/login?.src=www&.done=") + PortalTopUrl();
}

QString LoginFormUrl() { return LoginSecureUrl() + QStringLiteral("/config/login?"); }

QString LogoutUrl() { return LoginPlainUrl() + QStringLiteral("/config/login?"); }

QString StatusPageUrl() { return UserUrl() + QStringLiteral("/jp/show/mystatus"); }

QString WonListUrl(int page)
{
    return WonListUrl(ClosedUserUrl(), page);
}

QString WonListUrl(const QString &closedUserHost, int page)
{
    // The page number is appended in decimal with no range check.
    return closedUserHost + QStringLiteral("/jp/show/mystatus?alocale=0jp&select=won&apg=")
        + QString::number(page);
}

QString ItemPageUrl(const QString &auctionId) { return ItemPageUrlAt(ItemUrl(), auctionId); }

QString ContactPageUrl(const QString &auctionId) { return ContactPageUrlAt(ItemUrl(), auctionId); }

QString ItemPageUrlAt(const QString &itemHost, const QString &auctionId)
{
    return itemHost + QStringLiteral("/jp/auction/") + QString::fromLatin1(QUrl::toPercentEncoding(auctionId));
}

QString ContactPageUrlAt(const QString &itemHost, const QString &auctionId)
{
    return itemHost + QStringLiteral("/jp/show/contact?aID=") + QString::fromLatin1(QUrl::toPercentEncoding(auctionId));
}

QString NaviMessageUrlAt(const QString &itemHost, const QString &pathFromPage)
{
    // The host carries no trailing slash, so the path must bring its own leading "/".
    return itemHost + pathFromPage;
}

QString FeedbackUrl(const QString &itemUrl, const QString &sellerId, const QString &auctionId)
{
    // Seller and auction IDs go in as given, without the percent-encoding ItemPageUrlAt applies.
    return EditHost(itemUrl) + QStringLiteral("/jp/config/leavefeedback?t=") + sellerId
        + QStringLiteral("&&aID=") + auctionId + QStringLiteral("&&nr=1");
}

QString ApiAuctionItemUrl(const QString &auctionId)
{
    // The application ID is read from the settings anew on each call, like the host.
    return ApiUrl() + QStringLiteral("/AuctionWebService/V1/AuctionItem?appid=") + AppId()
        + QStringLiteral("&auctionID=") + auctionId;
}

// Exactly one "/" is put between the folder and the file name.
QString UpdateFileUrl(const QString &fileName) { return UpdateUrl() + QLatin1Char('/') + fileName; }

} // namespace Endpoints
