#pragma once
// A form's fields as a browser sends them (application/x-www-form-urlencoded)
// in the charset of the page that holds the form: Shift_JIS (Windows-31J),
// EUC-JP or UTF-8, with the browser's own byte tables (the WHATWG encoders),
// so the site reads exactly what its own page would have sent. A character
// the charset cannot hold goes out as "&#N;", as a browser sends it; the
// posting steps let no such character get this far in the text they post.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace FormEncoding {

// The text in the charset (a name as a page declares it; anything else than
// Shift_JIS and EUC-JP names is taken as UTF-8).
QByteArray Encode(const QString &text, const QByteArray &charset);

// name=value pairs joined by "&", each percent-encoded ("+" for a blank).
QByteArray UrlEncoded(const QList<QPair<QString, QString>> &fields, const QByteArray &charset);

} // namespace FormEncoding
