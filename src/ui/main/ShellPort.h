#pragma once
// What the parts of the main window may ask of the window itself: report a
// line, set a status panel, move the job progress bar, ask the user a
// question. Controllers hold this, never the whole window, so they can be
// tested with a stand-in.
#include <QString>

class QWidget;

class ShellPort
{
public:
    virtual ~ShellPort() = default;

    // One line at the end of the message list.
    virtual void AddMessage(const QString &text) = 0;
    // Status panel 0 to 5.
    virtual void SetStatusText(int panel, const QString &text) = 0;
    virtual QString StatusText(int panel) const = 0;
    // The job progress bar (ProgressBar): a range of 0 .. maximum and a value.
    virtual void SetJobProgress(int value, int maximum) = 0;
    virtual int JobProgressValue() const = 0;
    virtual int JobProgressMaximum() const = 0;
    // An OK/Cancel question with the caption "確認"; true for OK.
    virtual bool Ask(const QString &question) = 0;
    // An error box with `caption`.
    virtual void ShowError(const QString &caption, const QString &text) = 0;
    // The window dialogs are centred on and modal to.
    virtual QWidget *DialogParent() = 0;
};
