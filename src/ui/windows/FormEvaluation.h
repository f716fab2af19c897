#pragma once
// The evaluation window ("評価：" + title): the rating, the comment (typed or
// from an evaluation template) and the flags to set afterwards for one won
// auction, taken once when 評価送信 is pressed and handed to the one posting
// path (PostController) as a job. The rating chosen here is the one posted:
// the form's option is chosen by its text, and the confirmation page must
// show that same rating before anything is sent.
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>

#include "storage/MainWindowSettings.h"
#include "ui/windows/PostSteps.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class PostController;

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
    TFormEvaluation(const EvaluationWindowData &data, PostController *poster, const MainWindowSettings &settings,
                    QWidget *parent = nullptr);
    ~TFormEvaluation() override;

    // Whether a transfer job of the main window runs (the send is refused).
    std::function<bool()> JobRunning;
    // Questions and boxes; replaced by tests.
    std::function<bool(const QString &)> Ask;
    std::function<void(const QString &caption, const QString &text)> ShowError;

    const EvaluationWindowData &data() const { return m_data; }
    bool Sending() const { return m_sending; }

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
    void finished(const PostSteps::Outcome &outcome);

    EvaluationWindowData m_data;
    QPointer<PostController> m_poster;
    MainWindowSettings m_settings;
    bool m_shown = false;
    bool m_sending = false;
};
