#include "ui/windows/FormEvaluationWrite.h"

#include "site/PostingPages.h"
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
    setGeometry(ini.ReadInteger(kSection, QStringLiteral("Left"), 100), ini.ReadInteger(kSection, QStringLiteral("Top"), 100),
                ini.ReadInteger(kSection, QStringLiteral("Width"), 800),
                ini.ReadInteger(kSection, QStringLiteral("Height"), 600));
    ErrorText.clear();
    PostingWriteWindow::showEvent(event);
}

void TFormEvaluationWrite::closeEvent(QCloseEvent *event)
{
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

void TFormEvaluationWrite::OpenFeedbackPage(std::function<void(bool)> done)
{
    browser().Load(PostingPages::FeedbackUrl(PageUrl, DisplayId, Aid), std::move(done));
}

void TFormEvaluationWrite::FillForm(const QString &comment, std::function<void(PostingBrowser::StepResult)> done)
{
    browser().FillAndSubmit(PostingPages::FeedbackFormRules(EvaluationText, comment), std::move(done));
}

void TFormEvaluationWrite::CheckConfirmation(std::function<void(bool)> done)
{
    browser().ReadBody([this, done](bool ok, const QString &html) {
        bool found = false;
        const QString shown = ok ? PostingPages::ShownRating(html, &found) : QString();
        const bool same = found && shown == EvaluationText;
        if (!same)
            ErrorText = QStringLiteral("ヤフーの仕様変更があった可能性があります。\n\r評価投稿処理を中止します。");
        done(same);
    });
}

void TFormEvaluationWrite::Confirm(std::function<void(PostingBrowser::StepResult)> done)
{
    browser().PressButton(PostingPages::FeedbackConfirmButtonCaption(), std::move(done));
}

void TFormEvaluationWrite::CheckResult(std::function<void(bool, bool)> done)
{
    browser().ReadBody([done](bool ok, const QString &html) { done(ok, ok && PostingPages::FeedbackSent(html)); });
}
