#pragma once
// The evaluation window ("評価：" + title): the rating, the comment (typed or
// from an evaluation template) and the flags to set afterwards for one won
// auction, sent on the GUI thread through an evaluation write window. The
// rating chosen here is the one posted: the form's option is chosen by its
// text, and the confirmation page must show that same rating before anything
// is sent.
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>

#include "storage/MainWindowSettings.h"
#include "ui/main/PostFlags.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TFormEvaluationWrite;

struct EvaluationWindowData
{
    QString loginId;
    QString title;
    QString auctionId;
    QString sellerId;
    QString sellerName;
    QString pageUrl;  // the auction's item page
};

class TFormEvaluation : public QMainWindow
{
    Q_OBJECT
public:
    TFormEvaluation(const EvaluationWindowData &data, const MainWindowSettings &settings, QWidget *parent = nullptr);
    ~TFormEvaluation() override;

    // What the window asks of the main window.
    std::function<bool()> JobRunning;
    std::function<void(const PostFlagRequest &)> ApplyFlags;
    std::function<void(const QString &)> MainMessage;
    // Questions and boxes; replaced by tests.
    std::function<bool(const QString &)> Ask;
    std::function<void(const QString &caption, const QString &text)> ShowError;

    const EvaluationWindowData &data() const { return m_data; }
    bool Sending() const { return m_sending; }
    TFormEvaluationWrite *WriteWindow() const;

    QAction *ActionSend = nullptr;  // 評価送信(&N)
    QAction *ActionStop = nullptr;  // 評価中止(&S)
    QAction *ActionClose = nullptr; // 閉じる(&C)
    QAction *ActionShowTree = nullptr;
    QMenu *MenuTemplate = nullptr;
    QComboBox *ComboBoxEvaluation = nullptr;
    QPlainTextEdit *MemoMessage = nullptr;
    QCheckBox *CheckBoxFlg[5] = {};
    QCheckBox *CheckBoxFlgPluralUpdate = nullptr;
    QTreeWidget *TreeViewTemplate = nullptr;
    QLineEdit *EditAid = nullptr;
    QLineEdit *EditTitle = nullptr;
    QLineEdit *EditDisplayId = nullptr;
    QLineEdit *EditDisplayName = nullptr;
    QLabel *StatusPanels[6] = {};

    void LoadTemplate(const QString &name);
    // "評価送信(&N)".
    void Send();
    // "評価中止(&S)".
    void StopSending();
    QString StatusText() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildLayout();
    void fillTemplates();
    void fillFlagPanels();
    void setStatus(const QString &text);
    void lockInputs(bool locked);
    void startPost();
    void finished(int status, const QString &text, bool checkFailed);

    EvaluationWindowData m_data;
    MainWindowSettings m_settings;
    QPointer<TFormEvaluationWrite> m_write;
    bool m_shown = false;
    bool m_sending = false;
    bool m_checking = false;
    bool m_stopped = false;
    bool m_asking = false;
};
