/*
 * Holds the rules of the workflow flags in one ordered table, kFlags, which gives each flag kind
 * its column and its question prefix. collect walks that table to build the column and sub-item
 * lists, so both come out in the same order. The contact, evaluation and flag-value texts are
 * fixed switches that need no database.
 */
#include "core/WorkflowFlags.h"

#include "core/Constants.h"

namespace WorkflowFlags {
namespace {

struct FlagInfo
{
    int kind;
    const char *column;
    const char *prefix;  // UTF-8
};

const FlagInfo kFlags[] = {
    {FirstFlag, "FirstFlg", "住所連絡を"},
    {PaymentFlag, "PaymentFlg", "支払いを"},
    {ReceiptFlag, "ReceiptFlg", "受取りを"},
    {EvaluationFlag, "EvaluationFlg", "評価を"},
    {EndFlag, "EndFlg", "終了を"},
};

// The list's element type is whatever pick returns. AllFlags matches every entry, and an unknown
// kind matches none and gives an empty list; PaymentFlag gives just {"PaymentFlg"}.
template <typename Pick>
auto collect(int kind, Pick pick)
{
    QList<decltype(pick(kFlags[0]))> out;
    for (const FlagInfo &f : kFlags)
        if (kind == AllFlags || kind == f.kind)
            out.append(pick(f));
    return out;
}

QString quotedChoice(const char *subject, const QString &choice)
{
    return QString::fromUtf8(subject) + QStringLiteral("「") + choice + QStringLiteral("」にしますか？");
}

} // namespace

bool IsFlagKind(int kind)
{
    // The range test depends on the five kinds being the consecutive values 8 to 12.
    return kind == AllFlags || (kind >= FirstFlag && kind <= EndFlag);
}

QStringList FlagColumns(int kind)
{
    return collect(kind, [](const FlagInfo &f) { return QString::fromLatin1(f.column); });
}

QList<int> FlagSubItems(int kind)
{
    return collect(kind, [](const FlagInfo &f) { return f.kind; });
}

QString FlagSetValue(int bidFlg, const QString &ownMark, const QDate &today)
{
    switch (bidFlg) {
    case 0:
        return ownMark;
    case 1:
        return Tessaly::DefaultFlagMark();
    case 2:
        // Month and day of the date written "MM月dd日", with 月 as "/" and 日 left out.
        return today.toString(QStringLiteral("MM/dd"));
    default:
        return QString();
    }
}

QString FlagConfirmationText(int kind, bool set)
{
    QString prefix = QStringLiteral("全てのフラグを");
    // The all-flags wording stays for AllFlags and for any kind not in the table. A known kind
    // replaces it with its own prefix, so ReceiptFlag with set false asks with the receipt prefix
    // followed by 未.
    for (const FlagInfo &f : kFlags)
        if (f.kind == kind)
            prefix = QString::fromUtf8(f.prefix);
    return prefix + (set ? QStringLiteral("済にしますか？") : QStringLiteral("未にしますか？"));
}

QString ContactMethodValue(int kind)
{
    switch (kind) {
    // Kind 0 gives an empty but non-null text, while the default branch gives a null QString;
    // callers can tell a chosen blank from an invalid kind.
    case 0: return QStringLiteral("");
    case 1: return Tessaly::ContactMethodNavi();
    case 2: return Tessaly::ContactMethodMail();
    default: return QString();
    }
}

QString EvaluationMarkValue(int kind)
{
    switch (kind) {
    case 0: return QStringLiteral("");
    case 1: return Tessaly::EvaluationNeeded();
    case 2: return Tessaly::EvaluationUnneeded();
    default: return QString();
    }
}

QString ContactConfirmationText(int kind)
{
    // The navi choice is asked as 「取引ナビ」 although "ナビ" is what is stored.
    static const char *const choices[] = {"空白", "取引ナビ", "メール"};
    // The bounds test keeps kind inside the three-entry array; any other kind gives a null text.
    return kind >= 0 && kind <= 2 ? quotedChoice("連絡方法を", QString::fromUtf8(choices[kind])) : QString();
}

QString EvaluationConfirmationText(int kind)
{
    static const char *const choices[] = {"空白", "必要", "不要"};
    return kind >= 0 && kind <= 2 ? quotedChoice("評価フラグを", QString::fromUtf8(choices[kind])) : QString();
}

} // namespace WorkflowFlags
