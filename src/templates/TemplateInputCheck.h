#pragma once
// What an editor checks before it saves a template, in the order it reports
// the problems. Each function returns the first problem as a message for the
// status panel, or an empty text when the template may be saved.
#include <QString>

namespace TemplateInputCheck {

// Name, subject (1 to 4), text, then characters the site cannot carry.
QString NaviTemplateProblem(const QString &name, int subject, const QString &message);
// Name, rating (0 to 4), comment, then characters the site cannot carry.
QString EvaluationTemplateProblem(const QString &name, int rating, const QString &comment);

} // namespace TemplateInputCheck
