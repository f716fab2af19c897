/*
 * Shows one won auction's read-only deal fields, a rating combo box, a comment editor, five flag
 * check boxes and a template tree and menu, and posts the evaluation through PostController. Send
 * checks the input, locks the inputs, asks its questions, then starts a job whose outcome comes
 * back through finished. finished either closes the window or unlocks it for another try.
 * StopSending and closeEvent pause the poster while they ask, then resume it or request a stop.
 * m_sending and the enabled state of ActionStop together track the post in flight. Placement, the
 * plural-update box and tree visibility are read on the first show and written on close.
 */
#include "ui/windows/FormEvaluation.h"

#include "core/Constants.h"
#include "storage/EvaluationTemplateTable.h"
#include "storage/IniFile.h"
#include "storage/TableTabMaster.h"
#include "templates/ShiftJisCheck.h"
#include "templates/TemplateImages.h"
#include "ui/WindowPlacement.h"
#include "ui/main/PostController.h"
#include "ui/windows/PostingFormParts.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The ini section holds both the window placement and the two check box values.
const QString kSection = QStringLiteral("EvaluationWindow");
}

TFormEvaluation::TFormEvaluation(const EvaluationWindowData &data, PostController *poster,
                                 const MainWindowSettings &settings, QWidget *parent)
    : QMainWindow(parent), m_data(data), m_poster(poster), m_settings(settings)
{
    setObjectName(QStringLiteral("FormEvaluation"));
    // The window deletes itself once a close is accepted, which is why Send's callback holds a
    // QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("評価：") + m_data.title);
    JobRunning = [] { return false; };
    // Only Ok counts as yes; Cancel or closing the box returns false.
    Ask = [this](const QString &q) {
        return QMessageBox::question(this, QStringLiteral("確認"), q, QMessageBox::Ok | QMessageBox::Cancel,
                                     QMessageBox::Ok) == QMessageBox::Ok;
    };
    ShowError = [this](const QString &caption, const QString &text) { QMessageBox::critical(this, caption, text); };

    auto action = [this](const QString &text, const QKeySequence &key, const char *name) {
        return PostingFormParts::AddAction(this, text, key, name);
    };
    ActionSend = action(QStringLiteral("評価送信(&N)"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), "ActionMainTransmission");
    ActionStop = action(QStringLiteral("評価中止(&S)"), QKeySequence(Qt::Key_Escape), "ActionMainTransmissionStop");
    ActionClose = action(QStringLiteral("閉じる(&C)"), QKeySequence(), "MainMenuFileClose");
    ActionShowTree = action(QStringLiteral("テンプレートツリー表示／非表示"), QKeySequence(), "ActionShowTreeViewTemplate");
    ActionShowTree->setCheckable(true);
    ActionSend->setIcon(QIcon::fromTheme(QStringLiteral("mail-send")));
    ActionStop->setIcon(QIcon::fromTheme(QStringLiteral("process-stop")));
    QMenu *file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    file->addActions({ActionSend, ActionStop});
    file->addSeparator();
    file->addAction(ActionClose);
    menuBar()->addMenu(QStringLiteral("表示(&V)"))->addAction(ActionShowTree);
    MenuTemplate = menuBar()->addMenu(QStringLiteral("テンプレート(&T)"));
    QToolBar *bar = addToolBar(QStringLiteral("メイン"));
    bar->setObjectName(QStringLiteral("ToolBarMain"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addActions({ActionSend, ActionStop, ActionShowTree});
    connect(ActionSend, &QAction::triggered, this, &TFormEvaluation::Send);
    connect(ActionStop, &QAction::triggered, this, &TFormEvaluation::StopSending);
    connect(ActionClose, &QAction::triggered, this, &QWidget::close);
    buildLayout();
    EditAid->setText(m_data.auctionId);
    EditTitle->setText(m_data.title);
    EditDisplayId->setText(m_data.sellerId);
    EditDisplayName->setText(m_data.sellerName);
}

TFormEvaluation::~TFormEvaluation() = default;

void TFormEvaluation::buildLayout()
{
    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    EditAid = PostingFormParts::ReadOnlyEdit("EditAid");
    EditTitle = PostingFormParts::ReadOnlyEdit("EditTitle");
    EditDisplayId = PostingFormParts::ReadOnlyEdit("EditDisplayId");
    EditDisplayName = PostingFormParts::ReadOnlyEdit("EditDisplayName");
    outer->addLayout(PostingFormParts::DealInfo(EditAid, EditTitle, nullptr, EditDisplayId, EditDisplayName));

    auto *option = new QHBoxLayout;
    option->addWidget(new QLabel(QStringLiteral("評価：")));
    ComboBoxEvaluation = new QComboBox;
    ComboBoxEvaluation->setObjectName(QStringLiteral("ComboBoxEvaluation"));
    ComboBoxEvaluation->addItems(EvaluationTemplateTable::Ratings());
    // No rating is chosen at first, so Send refuses until the user or a template picks one.
    ComboBoxEvaluation->setCurrentIndex(-1);
    option->addWidget(ComboBoxEvaluation);
    auto *note = new QLabel(QStringLiteral("※氏名、住所、メールアドレスなどの個人情報は入力しないでください。"));
    note->setStyleSheet(QStringLiteral("color: red"));
    option->addWidget(note);
    option->addStretch();
    outer->addLayout(option);

    // The labels fill CheckBoxFlg[0..4] in this order, the same order LoadTemplate and Send use
    // for row.flags and request.flags.
    outer->addLayout(PostingFormParts::FlagBoxes(
        CheckBoxFlg, &CheckBoxFlgPluralUpdate,
        {QStringLiteral("住所連絡更新"), QStringLiteral("入金更新"), QStringLiteral("受取り更新"),
         QStringLiteral("評価更新"), QStringLiteral("終了更新")},
        QStringLiteral("リスト表示中の同一落札者行も更新")));

    auto *split = new QSplitter(Qt::Horizontal);
    TreeViewTemplate = new QTreeWidget;
    TreeViewTemplate->setObjectName(QStringLiteral("TreeViewTemplate"));
    TreeViewTemplate->setHeaderLabel(QStringLiteral(" テンプレートツリー"));
    MemoMessage = new QPlainTextEdit;
    MemoMessage->setObjectName(QStringLiteral("MemoMessage"));
    split->addWidget(TreeViewTemplate);
    split->addWidget(MemoMessage);
    split->setSizes({185, 500});
    outer->addWidget(split, 1);
    setCentralWidget(central);

    // Panel 0 holds the status text written by setStatus; panels 1 to 5 are filled by
    // fillFlagPanels.
    for (int i = 0; i < 6; ++i) {
        StatusPanels[i] = new QLabel;
        StatusPanels[i]->setMinimumWidth(i == 0 ? 400 : 50);
        statusBar()->addWidget(StatusPanels[i]);
    }
    connect(ActionShowTree, &QAction::toggled, TreeViewTemplate, &QWidget::setVisible);
    connect(TreeViewTemplate, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        // A setting of 0 loads on a single click, and any other value loads on a double click. The
        // parent() test skips the root folder item.
        if (m_settings.OperationEvaluationTemplateTree == 0 && item->parent())
            LoadTemplate(item->text(0));
    });
    connect(TreeViewTemplate, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (m_settings.OperationEvaluationTemplateTree != 0 && item->parent())
            LoadTemplate(item->text(0));
    });
}

void TFormEvaluation::showEvent(QShowEvent *event)
{
    if (!m_shown) {
        m_shown = true;
        IniFile ini;
        RestoreWindowPlacement(ini, this, kSection);
        CheckBoxFlgPluralUpdate->setChecked(ini.ReadBool(kSection, QStringLiteral("FlgPluralUpdate"), false));
        ActionShowTree->setChecked(ini.ReadBool(kSection, QStringLiteral("TreeViewTemplate"), true));
        // toggled fires only on a change, so a stored false on the unchecked action emits nothing;
        // this call makes the tree follow the action anyway.
        TreeViewTemplate->setVisible(ActionShowTree->isChecked());
        // Stop stays disabled until a post has started.
        ActionStop->setEnabled(false);
        fillTemplates();
        fillFlagPanels();
        MemoMessage->setFocus();
    }
    QMainWindow::showEvent(event);
}

void TFormEvaluation::fillTemplates()
{
    // Both lists are cleared first, so a second fill does not duplicate entries.
    MenuTemplate->clear();
    TreeViewTemplate->clear();
    auto *root = new QTreeWidgetItem(TreeViewTemplate, {QStringLiteral("テンプレート")});
    root->setIcon(0, TemplateImages::Folder());
    for (const QString &name : EvaluationTemplateTable().Names()) {
        auto *item = new QTreeWidgetItem(root, {name});
        item->setIcon(0, TemplateImages::Template());
        MenuTemplate->addAction(name, this, [this, name] { LoadTemplate(name); });
    }
    TreeViewTemplate->expandAll();
    TreeViewTemplate->setCurrentItem(root);
}

void TFormEvaluation::fillFlagPanels()
{
    // The pointer to panel 1 hands over panels 1 to 5 for the stored flags of this login and
    // auction.
    PostingFormParts::ShowStoredFlags(StatusPanels + 1, m_data.loginId, m_data.auctionId);
}

void TFormEvaluation::LoadTemplate(const QString &name)
{
    // A template cannot replace the rating, comment or flags while a post is running.
    if (m_sending)
        return;
    EvaluationTemplateRow row;
    if (!EvaluationTemplateTable().Find(name, &row))
        return;
    // The stored evaluation is used directly as an index into the Ratings() list.
    ComboBoxEvaluation->setCurrentIndex(row.evaluation);
    MemoMessage->setPlainText(row.message);
    for (int i = 0; i < 5; ++i)
        CheckBoxFlg[i]->setChecked(row.flags[size_t(i)]);
}

void TFormEvaluation::setStatus(const QString &text)
{
    StatusPanels[0]->setText(text);
}

QString TFormEvaluation::StatusText() const
{
    return StatusPanels[0]->text();
}

void TFormEvaluation::lockInputs(bool locked)
{
    ComboBoxEvaluation->setEnabled(!locked);
    MemoMessage->setReadOnly(locked);
    ActionSend->setEnabled(!locked);
    for (QCheckBox *c : CheckBoxFlg)
        c->setEnabled(!locked);
    CheckBoxFlgPluralUpdate->setEnabled(!locked);
    MenuTemplate->setEnabled(!locked);
    TreeViewTemplate->setEnabled(!locked);
}

void TFormEvaluation::Send()
{
    if (m_sending)
        return;
    // What is checked is what is posted: rating, comment and flags are taken
    // once, now, and the inputs stay locked until the post has ended.
    PostRequest request;
    request.kind = PostKind::Evaluation;
    request.loginId = m_data.loginId;
    request.aid = m_data.auctionId;
    request.title = m_data.title;
    request.sellerId = m_data.sellerId;
    request.pageUrl = m_data.pageUrl;
    // The index drives the checks below, while the posted rating is the combo box's text.
    const int ratingIndex = ComboBoxEvaluation->currentIndex();
    request.rating = ComboBoxEvaluation->currentText();
    request.text = FormText(MemoMessage->toPlainText());
    for (int i = 0; i < 5; ++i)
        request.flags[size_t(i)] = CheckBoxFlg[i]->isChecked();
    request.pluralUpdate = CheckBoxFlgPluralUpdate->isChecked();
    // Refusals come in this order: no rating, blank comment, busy, then characters outside CP932;
    // each only sets the status.
    if (ratingIndex < 0) {
        setStatus(QStringLiteral("評価が選択されていません"));
        return;
    }
    if (request.text.trimmed().isEmpty()) {
        setStatus(QStringLiteral("コメントが入力されていません"));
        return;
    }
    // A missing poster reports the same busy message as a running job.
    if ((JobRunning && JobRunning()) || !m_poster || m_poster->Sending()) {
        setStatus(QStringLiteral("ダウンロード中です。評価できません。"));
        return;
    }
    const QStringList bad = CharactersOutsideCp932(request.text);
    if (!bad.isEmpty()) {
        // Newlines are turned into spaces so the message fits the one-line status panel.
        setStatus(Cp932ProblemMessage(bad, QStringLiteral("送信")).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        return;
    }
    // Inputs are locked before the first question, so the form keeps showing the values that will
    // be posted.
    lockInputs(true);
    auto unlock = [this] { lockInputs(false); };
    if (!m_poster->CheckedBeforeResend(request, Ask)) {
        unlock();
        setStatus(QStringLiteral("評価の送信を取りやめました"));
        return;
    }
    if (m_settings.ConfirmationEvaluationTransmission
        && !Ask(QStringLiteral("「") + request.rating + QStringLiteral("」\n\r評価を送信しますか？"))) {
        unlock();
        return;
    }
    // Index 0 needs no extra question; any other rating asks for a second confirmation.
    if (ratingIndex != 0
        && !Ask(QStringLiteral("「非常に良い」以外の評価が選択されています。\n\r本当に評価を送信しますか？"))) {
        unlock();
        return;
    }
    // The tab is looked up only after every question has been answered yes.
    request.tabId = TableTabMaster(m_data.loginId).TabOfAuction(m_data.auctionId);

    m_sending = true;
    setStatus(QStringLiteral("評価処理中…"));
    ActionStop->setEnabled(true);
    // The window may be deleted before the post ends; a callback arriving after that finds self
    // null and does nothing.
    QPointer<TFormEvaluation> self(this);
    const PostController::Owner owner =
        PostController::WindowOwner(this, ActionStop, [self](const PostSteps::Outcome &outcome) {
            if (self)
                self->finished(outcome);
        });
    // If the job does not start, the sending state and the lock are undone, just as when the
    // poster is busy.
    if (!m_poster || !m_poster->Start({request}, false, owner)) {
        m_sending = false;
        unlock();
        setStatus(QStringLiteral("ダウンロード中です。評価できません。"));
    }
}

void TFormEvaluation::finished(const PostSteps::Outcome &outcome)
{
    m_sending = false;
    ActionStop->setEnabled(false);
    if (outcome.status == PostStatus::Posted) {
        // A successful post closes the window, which then deletes itself.
        close();
        return;
    }
    lockInputs(false);
    if (outcome.status == PostStatus::Stopped) {
        setStatus(QStringLiteral("評価の送信を中止しました"));
    } else if (outcome.status == PostStatus::MayHavePosted) {
        // Only the text before the first "\n\r" goes to the status panel; the full text goes in
        // the box.
        setStatus(outcome.text.section(QStringLiteral("\n\r"), 0, 0));
        ShowError(QStringLiteral("評価失敗"), outcome.box);
    } else if (!outcome.box.isEmpty()) {
        // The confirmation page did not show the chosen rating: nothing sent.
        ShowError(QStringLiteral("評価失敗"), outcome.box);
        setStatus(QStringLiteral("評価の送信を中止しました"));
    } else {
        setStatus(outcome.text.isEmpty() ? QStringLiteral("評価送信に失敗しました…") : outcome.text);
    }
}

void TFormEvaluation::StopSending()
{
    // ActionStop is disabled once a stop has been requested, so a second press does nothing.
    if (!m_sending || !m_poster || !ActionStop->isEnabled())
        return;
    // The post holds while the question is open.
    m_poster->Pause();
    const bool yes = Ask(QStringLiteral("評価送信を中止しますか？"));
    // m_poster is a QPointer and may have been destroyed while the question was open.
    if (!m_poster)
        return;
    // The post may have ended during the question, and finished then disables ActionStop; in that
    // case the poster is only resumed.
    if (yes && ActionStop->isEnabled()) {
        ActionStop->setEnabled(false);
        m_poster->RequestStop();
    } else {
        m_poster->Resume();
    }
}

void TFormEvaluation::closeEvent(QCloseEvent *event)
{
    // Closing during a post asks first, and declining resumes the post and keeps the window open.
    if (m_sending && m_poster) {
        m_poster->Pause();
        if (!Ask(QStringLiteral("フォームを閉じますか？\n\r評価送信に失敗する可能性があります。"))) {
            m_poster->Resume();
            event->ignore();
            return;
        }
        // The post is stopped where it still can be; one past its final
        // button finishes. Its outcome reaches the main window's list and its
        // flags are set all the same.
        m_poster->RequestStop();
    }
    // The placement and both check box values are written as one batch and committed together.
    IniFile::Batch batch;
    IniFile ini;
    SaveWindowPlacement(ini, this, kSection, Settings::PlacementMode::RememberedState);
    ini.WriteBool(kSection, QStringLiteral("FlgPluralUpdate"), CheckBoxFlgPluralUpdate->isChecked());
    ini.WriteBool(kSection, QStringLiteral("TreeViewTemplate"), ActionShowTree->isChecked());
    batch.Commit();
    // The base handler accepts the event, so the close goes ahead and the window is deleted.
    QMainWindow::closeEvent(event);
}
