#pragma once
// What the browser window does with an address it is asked to open (the
// list's URL column, a link, a script, a window a page opens): web pages
// (http, https) show in the window, mail addresses go to the user's mail
// program, and everything else (local files, data, other programs' schemes)
// is refused, so no page can reach the desktop or the disk.
#include <QString>
#include <QUrl>

enum class AddressUse { Show, Mail, Refuse };

AddressUse BrowserAddressUse(const QUrl &url);

// The line that tells the user an address was refused, naming its scheme.
QString RefusedAddressText(const QUrl &url);
