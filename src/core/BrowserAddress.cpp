/*
 * Sorts an address into shown, mailed or refused by its lower-cased scheme. The refusal line names
 * that same lower-cased scheme.
 */
#include "core/BrowserAddress.h"

AddressUse BrowserAddressUse(const QUrl &url)
{
    if (!url.isValid())
        return AddressUse::Refuse;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return url.host().isEmpty() ? AddressUse::Refuse : AddressUse::Show;
    if (scheme == QLatin1String("mailto"))
        return AddressUse::Mail;
    return AddressUse::Refuse;
}

QString RefusedAddressText(const QUrl &url)
{
    // An address without any scheme gets a fixed placeholder word in place of the scheme.
    const QString scheme = url.scheme().isEmpty() ? QStringLiteral("（なし）") : url.scheme().toLower();
    return QStringLiteral("「%1:」のアドレスは開けません。このウィンドウはhttpとhttpsのページだけを表示します。")
        .arg(scheme);
}
