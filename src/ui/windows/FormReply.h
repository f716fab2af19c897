#pragma once
// The reply window: one trade-navi message to the seller of one won auction,
// as a reply to a message of its navi ("返信：" + title) or as a new post
// ("投稿：" + title). It shows the auction's stored messages with the one
// answered, fills the editor from navi templates, the user's own data, the
// seller's data and by quoting, and hands the message with its subject and
// the flags to set afterwards, taken once when 送信 is pressed, to the one
// posting path (PostController). While the post runs the inputs are locked;
// the result shows in its message list, a post that may have happened also
// in a box.
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>

#include "storage/MainWindowSettings.h"
#include "ui/windows/PostSteps.h"

class PostController;
class QAction;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

struct ReplyWindowData
{
    QString loginId;
    QString title;
    QString auctionId;
    QString sellerId;
    QString sellerName;
    bool replyMode = true;
    int messageNumber = -1;   // the message answered; -1 none
    QString quotedMessage;    // its text
};

class TFormReply : public QMainWindow
{
    Q_OBJECT
public:
    TFormReply(const ReplyWindowData &data, PostController *poster, const MainWindowSettings &settings,
               int mainFontSize, QWidget *parent = nullptr);
    ~TFormReply() override;

    // Whether a transfer job of the main window runs (the send is refused).
    std::function<bool()> JobRunning;
    // Questions and boxes; replaced by tests.
    std::function<bool(const QString &)> Ask;
    std::function<void(const QString &caption, const QString &text)> ShowError;

    const ReplyWindowData &data() const { return m_data; }
    bool Sending() const { return m_sending; }

    QAction *ActionSend = nullptr;      // 送信(&N)
    QAction *ActionStop = nullptr;      // 送信中止(&S)
    QAction *ActionClose = nullptr;     // 閉じる(&C)
    QAction *ActionShowTree = nullptr;  // テンプレートツリー
    QAction *ActionNaviPanel = nullptr; // ナビパネル
    QAction *PopupQuote = nullptr;      // 引用(&Q)
    QAction *PopupQuotePlain = nullptr; // 記号なし引用(&S)
    QMenu *MenuTemplate = nullptr;      // テンプレート(&T)
    QMenu *MenuTemplateInsert = nullptr; // テンプレート挿入(&I)
    QMenu *MenuPersonal = nullptr;      // 個人設定項目挿入(&P)
    QLineEdit *EditAid = nullptr;
    QLineEdit *EditTitle = nullptr;
    QLineEdit *EditPrice = nullptr;
    QLineEdit *EditDisplayId = nullptr;
    QLineEdit *EditDisplayName = nullptr;
    QTreeWidget *ListViewNavi = nullptr;
    QPlainTextEdit *MemoReplyMessage = nullptr;
    QTreeWidget *TreeViewTemplate = nullptr;
    QPlainTextEdit *MemoMessage = nullptr;
    QButtonGroup *SubjectGroup = nullptr;  // ids 1 to 4
    QCheckBox *CheckBoxFlg[5] = {};        // first, payment, receipt, evaluation, end
    QCheckBox *CheckBoxFlgPluralUpdate = nullptr;
    QListWidget *ListBoxMessage = nullptr;
    QLabel *StatusPanels[6] = {};

    // A template applied in full (subject, text, flags) or only its text
    // inserted at the caret.
    void ApplyTemplate(const QString &name, bool insertOnly);
    // "引用(&Q)" with marks, "記号なし引用(&S)" without.
    void Quote(bool withMarks);
    // Adds lines to the message list ("\n\r" splits a message).
    void AddMessage(const QString &text);
    int SubjectKind() const;
    // "送信(&N)".
    void Send();
    // "送信中止(&S)".
    void StopSending();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildActions();
    void buildLayout();
    void fillNaviList();
    void fillTemplates();
    void fillFlagPanels();
    void treeActivated(QTreeWidgetItem *item);
    void insertText(const QString &text);
    void lockInputs(bool locked);
    void completed(const PostSteps::Outcome &outcome);
    void updateCount();

    ReplyWindowData m_data;
    QPointer<PostController> m_poster;
    MainWindowSettings m_settings;
    int m_mainFontSize;
    bool m_shown = false;
    bool m_sending = false;
    QSplitter *m_vertical = nullptr;
    QSplitter *m_lower = nullptr;
    QWidget *m_naviStrip = nullptr;
};
