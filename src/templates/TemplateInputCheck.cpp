/*
 * Checks the name, then the editor's choice, then the text, then the characters, and returns the
 * first problem's message; the navi and evaluation editors differ only in the choice checked and
 * its message.
 */
#include "templates/TemplateInputCheck.h"

#include "templates/ShiftJisCheck.h"

namespace TemplateInputCheck {
namespace {

// The checks both editors make, with the choice (subject or rating) each has.
QString problem(const QString &name, bool choiceMade, const QString &noChoice, const QString &text)
{
    if (name.isEmpty())
        return QStringLiteral("保存名が入力されていません");
    if (!choiceMade)
        return noChoice;
    if (text.isEmpty())
        return QStringLiteral("本文が入力されていません");
    // The characters CharactersOutsideCp932 finds are turned into the final message by
    // Cp932ProblemMessage.
    return Cp932ProblemMessage(CharactersOutsideCp932(text));
}

} // namespace

QString NaviTemplateProblem(const QString &name, int subject, const QString &message)
{
    return problem(name, subject >= 1 && subject <= 4, QStringLiteral("件名が選択されていません"), message);
}

QString EvaluationTemplateProblem(const QString &name, int rating, const QString &comment)
{
    // Rating 0 counts as chosen, unlike subject 0.
    return problem(name, rating >= 0 && rating <= 4, QStringLiteral("評価が選択されていません"), comment);
}

} // namespace TemplateInputCheck
