#pragma once
// One stored trade-navi message, read-only, with the auction and the seller
// above it: opened from the navi tab's list and from a list tab's navi panel.
// Several may be open; each frees itself when closed, and remembers its
// placement (and, when the settings keep it apart, its font size).
//
// "返信(&R)" (received messages) and "ナビ投稿(&U)" (sent ones) open the
// reply window in its place; until that window exists they stay disabled.
#include <QMainWindow>
#include <QString>

#include "storage/MainWindowSettings.h"

class QAction;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QToolButton;

struct NaviMessageWindowData
{
    QString loginId;     // the account the message belongs to
    QString title;       // of the auction
    int iconIndex = 0;   // 0 or 1: a received message; anything else: sent
    QString auctionId;
    QString sellerId;    // the other party
    QString sellerName;
    QString message;
    int number = 0;      // the message's number on the auction's board
};

class TFormNaviMessage : public QMainWindow
{
    Q_OBJECT
public:
    // `mainFontSize`: the main window's navi font size, used unless the
    // window keeps its own.
    TFormNaviMessage(const NaviMessageWindowData &data, const MainWindowSettings &settings, int mainFontSize,
                     QWidget *parent = nullptr);

    const NaviMessageWindowData &data() const { return m_data; }
    bool received() const { return m_data.iconIndex == 0 || m_data.iconIndex == 1; }

    QAction *ActionReply = nullptr;       // 返信(&R)
    QAction *ActionNaviWrite = nullptr;   // ナビ投稿(&U)
    QAction *ActionClose = nullptr;       // 閉じる(&C)
    QAction *ActionCopy = nullptr;        // コピー(&C)
    QAction *ActionAllSelect = nullptr;   // 全て選択(&A)
    QMenu *MenuFontSize = nullptr;        // フォントサイズ(&F)
    QToolButton *ToolButtonFontSize = nullptr;
    QLineEdit *EditAid = nullptr;
    QLineEdit *EditTitle = nullptr;
    QLineEdit *EditDisplayId = nullptr;
    QLineEdit *EditDisplayName = nullptr;
    QPlainTextEdit *MemoMessage = nullptr;

    int fontSize() const;
    void setFontSize(int size);
    // The wheel over the message text: with Ctrl the font size steps by 2
    // (larger towards the user, `delta` < 0), without it the text scrolls
    // three lines per notch.
    void wheelOverMemo(int delta, bool ctrl);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildActions();
    void buildLayout();
    void copySelection();
    void selectAll();
    QLineEdit *focusedEdit() const;

    NaviMessageWindowData m_data;
    MainWindowSettings m_settings;
    int m_mainFontSize;
    bool m_shown = false;
};
