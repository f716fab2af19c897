#pragma once
// The navi write window ("ナビ"): the browser page a navi message is posted
// through (the steps are PostSteps').
#include "ui/windows/PostingWriteWindow.h"

class TFormNaviWrite : public PostingWriteWindow
{
    Q_OBJECT
public:
    explicit TFormNaviWrite(QWidget *parent = nullptr);
};
