#pragma once
// Addresses of the auction site, its login server, web API and the update
// folder. Each host is a setting of section "Site" read at the moment of use,
// so a changed setting.ini takes effect on the next request. Host values are
// scheme + host (+ port) without a trailing slash; paths and queries are
// appended unchanged.
#include <QString>

namespace Endpoints {

QString LoginSecureUrl();  // login server over TLS
QString LoginPlainUrl();   // login server over plain HTTP (logout)
QString PortalTopUrl();    // the portal's top page (a whole address)
QString ClosedUserUrl();   // closed-auction host: won list
QString UserUrl();         // user host: status page
QString ItemUrl();         // item-page host
QString ApiUrl();          // public auction web API
QString AppId();           // application ID sent to the web API
QString UpdateUrl();       // the maker's update folder

// The edit host that belongs to an item page: prefix + the number between
// "page" and the first "." of the item page's host + suffix ("page3.…" gives
// the prefix, "3" and the suffix; a host without a "page…" part gives an
// empty number).
QString EditHost(const QString &itemUrl);

// Whole addresses built from the hosts above.
QString LoginPageUrl();             // login page with .src and .done
QString LoginFormUrl();             // "/config/login?" on the TLS login server
QString LogoutUrl();                // "/config/login?" over plain HTTP
QString StatusPageUrl();            // status page of the logged-in user
QString WonListUrl(int page);       // won list, pages from 1
// The same on a host read beforehand (a worker thread does not read settings).
QString WonListUrl(const QString &closedUserHost, int page);
QString ItemPageUrl(const QString &auctionId);
QString ContactPageUrl(const QString &auctionId);
QString FeedbackUrl(const QString &itemUrl, const QString &sellerId, const QString &auctionId);
QString ApiAuctionItemUrl(const QString &auctionId);
QString UpdateFileUrl(const QString &fileName);  // e.g. "version.txt"

// The item-page addresses on a given item host (a worker thread takes the
// host when its job starts and reads no settings itself). An auction ID is
// percent-encoded, so whatever was typed stays one path segment or query value.
QString ItemPageUrlAt(const QString &itemHost, const QString &auctionId);
QString ContactPageUrlAt(const QString &itemHost, const QString &auctionId);
// A navi message page: the item host followed by the path its contact page
// links ("/show/contact_detail?…").
QString NaviMessageUrlAt(const QString &itemHost, const QString &pathFromPage);

} // namespace Endpoints
