/*
 * Keeps the evaluation write window's position and size in the "EvaluationWriteWindow" ini
 * section: it reads them each time the window is shown and writes them when a visible window
 * closes. Everything else comes from PostingWriteWindow, which is constructed with the label "評価".
 */
#include "ui/windows/FormEvaluationWrite.h"

#include "storage/IniFile.h"

#include <QCloseEvent>
#include <QShowEvent>

namespace {
const QString kSection = QStringLiteral("EvaluationWriteWindow");
}

TFormEvaluationWrite::TFormEvaluationWrite(QWidget *parent) : PostingWriteWindow(QStringLiteral("評価"), parent)
{
    setObjectName(QStringLiteral("FormEvaluationWrite"));
}

void TFormEvaluationWrite::showEvent(QShowEvent *event)
{
    IniFile ini;
    // Geometry is applied before the base showEvent, with 100, 100, 800 and 600 as the defaults
    // passed to ReadInteger.
    setGeometry(ini.ReadInteger(kSection, QStringLiteral("Left"), 100), ini.ReadInteger(kSection, QStringLiteral("Top"), 100),
                ini.ReadInteger(kSection, QStringLiteral("Width"), 800),
                ini.ReadInteger(kSection, QStringLiteral("Height"), 600));
    PostingWriteWindow::showEvent(event);
}

void TFormEvaluationWrite::closeEvent(QCloseEvent *event)
{
    // Only a visible window records its place; WindowState is always written as 0, and the five
    // writes are committed together through the batch.
    if (isVisible()) {
        IniFile::Batch batch;
        IniFile ini;
        ini.WriteInteger(kSection, QStringLiteral("Left"), geometry().left());
        ini.WriteInteger(kSection, QStringLiteral("Top"), geometry().top());
        ini.WriteInteger(kSection, QStringLiteral("Width"), geometry().width());
        ini.WriteInteger(kSection, QStringLiteral("Height"), geometry().height());
        ini.WriteInteger(kSection, QStringLiteral("WindowState"), 0);
        batch.Commit();
    }
    PostingWriteWindow::closeEvent(event);
}
