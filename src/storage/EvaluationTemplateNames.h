#pragma once
// The save names of the evaluation templates, in their stored order (the
// template side bar lists them).
#include <QStringList>

namespace EvaluationTemplateNames {
QStringList ReadAll();
}
