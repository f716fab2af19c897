#pragma once
// The five workflow flags a template sets after a successful post, in flag
// order: address contacted, paid, received, evaluated, ended. Both template
// tables keep them in the same five Yes/No columns.
#include <QSqlQuery>
#include <QString>

#include <array>

using TemplateFlags = std::array<bool, 5>;

namespace TemplateFlagColumns {

// "FirstFlg", "PaymentFlg", "ReceiptFlg", "EvaluationFlg", "EndFlg"
inline const std::array<const char *, 5> &Names()
{
    static const std::array<const char *, 5> names = {"FirstFlg", "PaymentFlg", "ReceiptFlg",
                                                      "EvaluationFlg", "EndFlg"};
    return names;
}

// The parameter names the statements use for them.
inline const std::array<const char *, 5> &Parameters()
{
    static const std::array<const char *, 5> params = {":DATA_FIRST_FLG", ":DATA_PAYMENT_FLG",
                                                       ":DATA_RECEIPT_FLG", ":DATA_EVALUATION_FLG",
                                                       ":DATA_END_FLG"};
    return params;
}

inline void Bind(QSqlQuery &q, const TemplateFlags &flags)
{
    for (size_t i = 0; i < flags.size(); ++i)
        q.bindValue(QString::fromLatin1(Parameters()[i]), flags[i] ? 1 : 0);
}

// Reads the five columns of the current row, starting at column `first`.
inline TemplateFlags Read(const QSqlQuery &q, int first)
{
    TemplateFlags flags{};
    for (int i = 0; i < 5; ++i)
        flags[size_t(i)] = q.value(first + i).toInt() != 0;
    return flags;
}

} // namespace TemplateFlagColumns
