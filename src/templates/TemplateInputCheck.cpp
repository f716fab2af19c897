#include "templates/TemplateInputCheck.h"

#include "templates/ShiftJisCheck.h"

namespace TemplateInputCheck {

QString NaviTemplateProblem(const QString &name, int subject, const QString &message)
{
    if (name.isEmpty())
        return QStringLiteral("保存名が入力されていません");
    if (subject < 1 || subject > 4)
        return QStringLiteral("件名が選択されていません");
    if (message.isEmpty())
        return QStringLiteral("本文が入力されていません");
    return Cp932ProblemMessage(CharactersOutsideCp932(message));
}

QString EvaluationTemplateProblem(const QString &name, int rating, const QString &comment)
{
    if (name.isEmpty())
        return QStringLiteral("保存名が入力されていません");
    if (rating < 0 || rating > 4)
        return QStringLiteral("評価が選択されていません");
    if (comment.isEmpty())
        return QStringLiteral("本文が入力されていません");
    return Cp932ProblemMessage(CharactersOutsideCp932(comment));
}

} // namespace TemplateInputCheck
