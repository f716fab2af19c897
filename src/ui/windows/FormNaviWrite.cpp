#include "ui/windows/FormNaviWrite.h"

#include "site/Endpoints.h"
#include "site/PostingPages.h"

#include <QUrl>

TFormNaviWrite::TFormNaviWrite(QWidget *parent) : PostingWriteWindow(QStringLiteral("ナビ"), parent)
{
    setObjectName(QStringLiteral("FormNaviWrite"));
}

void TFormNaviWrite::LoadContactPage(const QString &auctionId, std::function<void(bool)> done)
{
    browser().Load(QUrl(Endpoints::ContactPageUrl(auctionId)), std::move(done));
}

void TFormNaviWrite::FillForm(int subjectKind, const QString &text, std::function<void(PostingBrowser::StepResult)> done)
{
    browser().FillAndSubmit(PostingPages::NaviFormRules(subjectKind, text), std::move(done));
}

void TFormNaviWrite::PressPostingButton(std::function<void(PostingBrowser::StepResult)> done)
{
    browser().PressButton(PostingPages::NaviPostingButtonCaption(), std::move(done));
}

void TFormNaviWrite::ReadResult(std::function<void(bool, bool)> done)
{
    browser().ReadBody([done](bool ok, const QString &html) { done(ok, ok && PostingPages::NaviPostConfirmed(html)); });
}
