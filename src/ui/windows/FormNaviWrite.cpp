/*
 * Creates the navi posting window, a PostingWriteWindow captioned ナビ.
 */
#include "ui/windows/FormNaviWrite.h"

TFormNaviWrite::TFormNaviWrite(QWidget *parent) : PostingWriteWindow(QStringLiteral("ナビ"), parent)
{
    setObjectName(QStringLiteral("FormNaviWrite"));
}
