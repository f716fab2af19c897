/*
 * Builds mailto URLs from bytes that are already percent-encoded, so characters in the address,
 * subject or body cannot add or split query fields. StrictMode has QUrl reject malformed encoding
 * rather than repair it.
 */
#include "core/MailtoUrl.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

QByteArray encoded(const QString &text, const QByteArray &keep = QByteArray())
{
    // Without `keep`, every reserved character, including "&", "=", "?" and "@", is
    // percent-encoded.
    return QUrl::toPercentEncoding(text, keep);
}

// The body's lines joined with CR LF, without a break after the last line.
QString crlfLines(const QString &body)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = body.split(breaks);
    // A trailing break leaves an empty last piece; dropping it turns "a\nb\n" into "a\r\nb".
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

QUrl BuildMailtoUrl(const QString &address, const QString &subject, const QString &body, bool enclose)
{
    QString s = subject;
    QString b = crlfLines(body);
    if (enclose) {
        s = QLatin1Char('"') + s + QLatin1Char('"');
        b = QLatin1Char('"') + b + QLatin1Char('"');
    }
    const QByteArray text = QByteArrayLiteral("mailto:") + encoded(address, "@")
        + QByteArrayLiteral("?subject=") + encoded(s) + QByteArrayLiteral("&body=") + encoded(b);
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

QUrl BuildMailtoUrl(const QString &address)
{
    return QUrl::fromEncoded(QByteArrayLiteral("mailto:") + encoded(address, "@"), QUrl::StrictMode);
}
