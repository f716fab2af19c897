#pragma once
// The navi write window ("ナビ"): the browser page a navi message is posted
// through. Its operations, in the order a post uses them: load the auction's
// contact page, fill the form (subject, text) and send it, press the posting
// button of the confirmation page, read the result page. Each answers through
// its callback; a page that fails or asks for a new window sets the error
// flag and closes the window.
#include <functional>

#include "site/PostingBrowser.h"
#include "ui/windows/PostingWriteWindow.h"

class TFormNaviWrite : public PostingWriteWindow
{
    Q_OBJECT
public:
    explicit TFormNaviWrite(QWidget *parent = nullptr);

    void LoadContactPage(const QString &auctionId, std::function<void(bool ok)> done);
    void FillForm(int subjectKind, const QString &text, std::function<void(PostingBrowser::StepResult)> done);
    void PressPostingButton(std::function<void(PostingBrowser::StepResult)> done);
    // ok false: the page could not be read; confirmed: "投稿が完了しました".
    void ReadResult(std::function<void(bool ok, bool confirmed)> done);
};
