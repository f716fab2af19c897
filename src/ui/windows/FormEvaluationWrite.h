#pragma once
// The evaluation write window ("評価"): the browser page an evaluation is
// posted through (the steps are PostSteps'), one window per evaluation, where
// the user last left it.
#include "ui/windows/PostingWriteWindow.h"

class TFormEvaluationWrite : public PostingWriteWindow
{
    Q_OBJECT
public:
    explicit TFormEvaluationWrite(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};
