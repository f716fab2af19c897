/*
 * Shows the result of a login as a small frameless window that stays on top of other windows: a
 * success or failure icon beside the login ID followed by the result text. ShowResult creates it
 * with no parent and shows it. showEvent then centres it on the primary screen and starts a
 * single-shot timer. When the timer fires, the window closes, and WA_DeleteOnClose deletes it, so
 * the pointer ShowResult returns is only valid until then.
 */
#include "ui/windows/FormTaskTrayLoginMessage.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QTimer>

TFormTaskTrayLoginMessage::TFormTaskTrayLoginMessage(const QString &loginId, bool success,
                                                     int showMilliseconds, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
      m_showMs(showMilliseconds)
{
    // Deletion on close is what frees the parentless window that ShowResult creates; without it,
    // every notice would leak.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("ログイン結果"));
    setFixedSize(341, 33);

    ImageSuccess = new QLabel(this);
    ImageSuccess->setGeometry(8, 8, 32, 32);
    // Both icons sit in the same 32x32 spot, and only one is visible, chosen by `success`.
    ImageSuccess->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(16, 16));
    ImageFailure = new QLabel(this);
    ImageFailure->setGeometry(8, 8, 32, 32);
    ImageFailure->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(16, 16));
    ImageSuccess->setVisible(success);
    ImageFailure->setVisible(!success);

    LabelLoginMessage = new QLabel(this);
    LabelLoginMessage->setObjectName(QStringLiteral("LabelLoginMessage"));
    // The text starts at x=44, just past the icon area, and is 341-48=293 wide, so it ends at
    // x=337 and leaves a 4-pixel right margin.
    LabelLoginMessage->setGeometry(44, 0, 341 - 48, 33);
    LabelLoginMessage->setText(loginId
                               + (success ? QStringLiteral("：ログインしました")
                                          : QStringLiteral("：ログインに失敗しました")));

    Timer = new QTimer(this);
    Timer->setSingleShot(true);
    connect(Timer, &QTimer::timeout, this, [this] {
        Timer->stop();
        close();
    });
}

TFormTaskTrayLoginMessage *TFormTaskTrayLoginMessage::ShowResult(const QString &loginId, bool success,
                                                                 int showMilliseconds)
{
    auto *w = new TFormTaskTrayLoginMessage(loginId, success, showMilliseconds);
    w->show();
    return w;
}

void TFormTaskTrayLoginMessage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->availableGeometry();
        move(desk.center() - QPoint(width() / 2, height() / 2));
    }
    // A negative time is clamped to 0, which closes the notice as soon as the event loop runs. The
    // timer is single-shot and is restarted each time the window is shown.
    Timer->start(qMax(0, m_showMs));
}
