#pragma once
// The rules of the five workflow flags, the contact method and the
// evaluation-needed mark of a won auction: what a set flag holds, which
// columns a flag action touches and how the confirmation asks. No database,
// no widgets.
#include <QDate>
#include <QString>
#include <QStringList>

namespace WorkflowFlags {

// A flag action names its flag by the list sub-item of the flag, or AllFlags
// for the five at once.
enum FlagKind {
    FirstFlag = 8,        // address contacted (FirstFlg)
    PaymentFlag = 9,      // paid (PaymentFlg)
    ReceiptFlag = 10,     // received (ReceiptFlg)
    EvaluationFlag = 11,  // evaluated (EvaluationFlg)
    EndFlag = 12,         // ended (EndFlg)
    AllFlags = -1
};

bool IsFlagKind(int kind);

// The T_BidData columns a kind writes, in flag order (five for AllFlags,
// none for an unknown kind).
QStringList FlagColumns(int kind);
// The list sub-items a kind writes (8..12), in the same order.
QList<int> FlagSubItems(int kind);

// The text written into a flag that is being set, chosen by the BidFlg
// setting: 0 the user's own mark `ownMark` (BidFlgString, whatever it is), 1
// "●", 2 today as "MM/dd", anything else the empty text (the flag then reads
// as not done).
QString FlagSetValue(int bidFlg, const QString &ownMark, const QDate &today = QDate::currentDate());

// "住所連絡を済にしますか？" and the like; set false asks for "未".
QString FlagConfirmationText(int kind, bool set);

// Contact method and evaluation-needed mark: kind 0 empty, 1 and 2 the two
// values ("ナビ"/"メール", "必要"/"不要"). Another kind gives a null text.
QString ContactMethodValue(int kind);
QString EvaluationMarkValue(int kind);
QString ContactConfirmationText(int kind);     // "連絡方法を「メール」にしますか？"
QString EvaluationConfirmationText(int kind);  // "評価フラグを「不要」にしますか？"

} // namespace WorkflowFlags
