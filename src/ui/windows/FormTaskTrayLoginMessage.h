#pragma once
// The small notice that reports the result of a login chosen from the tray
// menu when the desktop shows no balloon notices. It sits centred on the
// desktop, above every window, and closes (and frees itself) after the given
// time.
#include <QWidget>

class QLabel;
class QTimer;

class TFormTaskTrayLoginMessage : public QWidget
{
    Q_OBJECT
public:
    TFormTaskTrayLoginMessage(const QString &loginId, bool success, int showMilliseconds,
                              QWidget *parent = nullptr);

    // Makes the notice and shows it; it frees itself when it closes.
    static TFormTaskTrayLoginMessage *ShowResult(const QString &loginId, bool success,
                                                 int showMilliseconds);

    QLabel *LabelLoginMessage = nullptr;
    QLabel *ImageSuccess = nullptr;
    QLabel *ImageFailure = nullptr;
    QTimer *Timer = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    int m_showMs;
};
