#pragma once
// The "mailto:" address that hands an auction to the user's mail program.
#include <QString>
#include <QUrl>

// "mailto:" + address + "?subject=" + subject + "&body=" + body, every part
// percent-encoded (UTF-8) so that no text can end a part early or add one:
// "&", "?", "#", "%" and line breaks arrive as typed. Line breaks of the body
// (CR LF, CR or LF) travel as "%0D%0A"; a break at the very end is dropped.
// With `enclose` (setting MailEncloses) subject and body are each wrapped in
// double quotes first.
QUrl BuildMailtoUrl(const QString &address, const QString &subject, const QString &body, bool enclose);

// "mailto:" + address alone (the mail program opens an empty message to it),
// percent-encoded like the above.
QUrl BuildMailtoUrl(const QString &address);
