#include "core/SellerCapture.h"

#include "core/TextUtils.h"

#include <QRegularExpression>

namespace {

QString bestCandidate(const QStringList &lines, const QStringList &keywords)
{
    QString candidate;
    int best = int(keywords.size());
    for (const QString &line : lines) {
        for (int i = 0; i < best; ++i) {
            const int at = line.indexOf(keywords.at(i));
            if (at < 0)
                continue;
            candidate = line.mid(at + keywords.at(i).size());
            best = i;
            if (i == 0)
                return TrimBlanks(candidate);
            break;  // only keywords earlier in the list can improve on this one
        }
    }
    return TrimBlanks(candidate);
}

} // namespace

CapturedSeller CaptureSellerInfo(const QString &message, const QStringList &nameKeywords,
                                 const QStringList &mailKeywords)
{
    // Any line break ends a line: a message shown in a text box has only line
    // feeds, one stored from the site carriage returns too.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = message.split(breaks);
    return {bestCandidate(lines, nameKeywords), bestCandidate(lines, mailKeywords)};
}
