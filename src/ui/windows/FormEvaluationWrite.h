#pragma once
// The evaluation write window ("評価"): the browser page an evaluation is
// posted through, one window per evaluation. Its steps, in the order a post
// uses them: open the auction's feedback page, fill the form (rating and
// comment) and send it, check that the confirmation page shows the chosen
// rating, confirm, check the result page.
#include <functional>

#include "site/PostingBrowser.h"
#include "ui/windows/PostingWriteWindow.h"

class TFormEvaluationWrite : public PostingWriteWindow
{
    Q_OBJECT
public:
    explicit TFormEvaluationWrite(QWidget *parent = nullptr);

    QString PageUrl;         // the auction's item page
    QString DisplayId;       // the seller evaluated
    QString Aid;
    QString EvaluationText;  // the chosen rating
    QString ErrorText;       // why the confirmation check failed

    void OpenFeedbackPage(std::function<void(bool ok)> done);
    void FillForm(const QString &comment, std::function<void(PostingBrowser::StepResult)> done);
    // True when the confirmation page shows EvaluationText.
    void CheckConfirmation(std::function<void(bool ok)> done);
    void Confirm(std::function<void(PostingBrowser::StepResult)> done);
    // ok false: the page could not be read; sent: "評価を送信しました".
    void CheckResult(std::function<void(bool ok, bool sent)> done);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};
