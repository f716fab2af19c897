/*
 * Builds and runs the navi reply or post window for one auction. It shows read-only deal fields,
 * the auction's stored navi messages with a quote pane, a tree and menus that fill the editor from
 * templates, personal data or seller data, flag boxes, subject buttons and a message list for
 * errors. The stored data is read once, on the first showEvent, which restores the layout from the
 * ini file and then fills the flag panels, the message list and the templates. Send gathers a
 * PostRequest from the controls, checks it, locks the inputs and hands it to the PostController.
 * completed, reached through a QPointer guard, unlocks the inputs and closes the window on
 * success. closeEvent asks before leaving a running post and writes the layout back.
 */
#include "ui/windows/FormReply.h"

#include "core/Constants.h"
#include "jobs/ThreadPostSequence.h"
#include "storage/TableDisplayMaster.h"
#include "storage/IniFile.h"
#include "storage/NaviTemplateTable.h"
#include "storage/PersonalDataTable.h"
#include "storage/TableTabMaster.h"
#include "templates/DealNavi.h"
#include "templates/ShiftJisCheck.h"
#include "templates/TemplateImages.h"
#include "ui/WindowPlacement.h"
#include "ui/main/PostController.h"
#include "ui/windows/PostingFormParts.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("ReplyWindow");
// StateRole holds the kind of each template-tree item: 0 for folders, and TemplateState,
// PersonalState or SellerState for leaves. treeActivated dispatches on this value.
constexpr int TemplateState = 1;
constexpr int PersonalState = 100;
constexpr int SellerState = 200;
constexpr int StateRole = Qt::UserRole + 1;

QString subjectCaption(int code)
{
    return NaviTemplateTable::SubjectText(code);
}

} // namespace

TFormReply::TFormReply(const ReplyWindowData &data, PostController *poster, const MainWindowSettings &settings,
                       int mainFontSize, QWidget *parent)
    : QMainWindow(parent), m_data(data), m_poster(poster), m_settings(settings), m_mainFontSize(mainFontSize)
{
    setObjectName(QStringLiteral("FormReply"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The defaults treat no job as running, ask questions in OK/Cancel boxes with OK preselected,
    // and show errors in critical boxes.
    JobRunning = [] { return false; };
    Ask = [this](const QString &q) {
        return QMessageBox::question(this, QStringLiteral("確認"), q, QMessageBox::Ok | QMessageBox::Cancel,
                                     QMessageBox::Ok) == QMessageBox::Ok;
    };
    ShowError = [this](const QString &caption, const QString &text) {
        QMessageBox::critical(this, caption, text);
    };
    // Actions are built first because buildLayout adds PopupQuote and PopupQuotePlain to the quote
    // pane and connects ActionShowTree and ActionNaviPanel.
    buildActions();
    buildLayout();
    EditAid->setText(m_data.auctionId);
    EditTitle->setText(m_data.title);
    EditDisplayId->setText(m_data.sellerId);
    EditDisplayName->setText(m_data.sellerName);
    // The quoted text is set before showEvent fills the navi list; in reply mode that list keeps
    // the text.
    MemoReplyMessage->setPlainText(m_data.quotedMessage);
    setWindowTitle((m_data.replyMode ? QStringLiteral("返信：") : QStringLiteral("投稿：")) + m_data.title);
}

TFormReply::~TFormReply() = default;

void TFormReply::buildActions()
{
    auto action = [this](const QString &text, const QKeySequence &key, const char *name) {
        return PostingFormParts::AddAction(this, text, key, name);
    };
    ActionSend = action(QStringLiteral("送信(&N)"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), "ActionMainTransmission");
    ActionStop = action(QStringLiteral("送信中止(&S)"), QKeySequence(Qt::Key_Escape), "ActionMainTransmissionStop");
    ActionClose = action(QStringLiteral("閉じる(&C)"), QKeySequence(), "MainMenuFileClose");
    ActionShowTree = action(QStringLiteral("テンプレートツリー(&T)"), QKeySequence(), "ActionShowTreeViewTemplate");
    ActionShowTree->setCheckable(true);
    ActionNaviPanel = action(QStringLiteral("ナビパネル(&N)"), QKeySequence(), "ActionShowNaviPanel");
    ActionNaviPanel->setCheckable(true);
    PopupQuote = action(QStringLiteral("引用(&Q)"), QKeySequence(), "PopupMenuQuote");
    PopupQuotePlain = action(QStringLiteral("記号なし引用(&S)"), QKeySequence(), "PopupMenuQuoteNoMark");
    // Stop stays disabled until a post is actually under way.
    ActionStop->setEnabled(false);

    QMenu *file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    file->addActions({ActionSend, ActionStop});
    file->addSeparator();
    file->addAction(ActionClose);
    QMenu *view = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    view->addActions({ActionShowTree, ActionNaviPanel});
    MenuTemplate = menuBar()->addMenu(QStringLiteral("テンプレート(&T)"));
    MenuTemplateInsert = menuBar()->addMenu(QStringLiteral("テンプレート挿入(&I)"));
    MenuPersonal = menuBar()->addMenu(QStringLiteral("個人設定項目挿入(&P)"));

    QToolBar *bar = addToolBar(QStringLiteral("メイン"));
    bar->setObjectName(QStringLiteral("ToolBarMain"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ActionSend->setIcon(QIcon::fromTheme(QStringLiteral("mail-send")));
    ActionStop->setIcon(QIcon::fromTheme(QStringLiteral("process-stop")));
    bar->addActions({ActionSend, ActionStop});
    bar->addSeparator();
    bar->addActions({ActionShowTree, ActionNaviPanel});

    connect(ActionSend, &QAction::triggered, this, &TFormReply::Send);
    connect(ActionStop, &QAction::triggered, this, &TFormReply::StopSending);
    connect(ActionClose, &QAction::triggered, this, &QWidget::close);
    connect(PopupQuote, &QAction::triggered, this, [this] { Quote(true); });
    connect(PopupQuotePlain, &QAction::triggered, this, [this] { Quote(false); });
}

void TFormReply::buildLayout()
{
    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(4, 4, 4, 4);

    // Auction and seller.
    EditAid = PostingFormParts::ReadOnlyEdit("EditAid");
    EditTitle = PostingFormParts::ReadOnlyEdit("EditTitle");
    EditPrice = PostingFormParts::ReadOnlyEdit("EditPrice");
    EditDisplayId = PostingFormParts::ReadOnlyEdit("EditDisplayId");
    EditDisplayName = PostingFormParts::ReadOnlyEdit("EditDisplayName");
    outer->addLayout(PostingFormParts::DealInfo(EditAid, EditTitle, EditPrice, EditDisplayId, EditDisplayName));

    // The auction's messages and the one answered.
    m_naviStrip = new QSplitter(Qt::Horizontal);
    ListViewNavi = new QTreeWidget;
    ListViewNavi->setObjectName(QStringLiteral("ListViewNavi"));
    ListViewNavi->setHeaderLabels({QString(), QStringLiteral("投稿者"), QStringLiteral("No"), QStringLiteral("件名"),
                                   QStringLiteral("メッセージ"), QStringLiteral("投稿日")});
    ListViewNavi->setRootIsDecorated(false);
    ListViewNavi->setColumnWidth(0, 24);
    MemoReplyMessage = new QPlainTextEdit;
    MemoReplyMessage->setObjectName(QStringLiteral("MemoReplyMessage"));
    MemoReplyMessage->setReadOnly(true);
    MemoReplyMessage->setContextMenuPolicy(Qt::ActionsContextMenu);
    MemoReplyMessage->addActions({PopupQuote, PopupQuotePlain});
    auto *strip = static_cast<QSplitter *>(m_naviStrip);
    strip->addWidget(ListViewNavi);
    strip->addWidget(MemoReplyMessage);
    strip->setSizes({350, 450});
    // The list shows each message with its line breaks flattened. The quote pane shows the full
    // text, kept under UserRole in column 4.
    connect(ListViewNavi, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item)
            MemoReplyMessage->setPlainText(item->data(4, Qt::UserRole).toString());
    });

    // Templates on the left; flags, subject and editor on the right.
    m_lower = new QSplitter(Qt::Horizontal);
    TreeViewTemplate = new QTreeWidget;
    TreeViewTemplate->setObjectName(QStringLiteral("TreeViewTemplate"));
    TreeViewTemplate->setHeaderHidden(true);
    m_lower->addWidget(TreeViewTemplate);
    auto *right = new QWidget;
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    // Fills CheckBoxFlg with five boxes, in the order of the labels, and sets
    // CheckBoxFlgPluralUpdate.
    rightLayout->addLayout(PostingFormParts::FlagBoxes(
        CheckBoxFlg, &CheckBoxFlgPluralUpdate,
        {QStringLiteral("住所連絡更新"), QStringLiteral("支払い更新"), QStringLiteral("受取り更新"),
         QStringLiteral("評価更新"), QStringLiteral("終了更新")},
        QStringLiteral("リスト表示中の同一出品者行も更新")));
    auto *subjects = new QHBoxLayout;
    SubjectGroup = new QButtonGroup(this);
    // Ids 1 to 4 equal the subject codes, so SubjectKind and ApplyTemplate can use checkedId and
    // button(code) directly.
    for (int code = 1; code <= 4; ++code) {
        auto *radio = new QRadioButton(subjectCaption(code));
        radio->setObjectName(QStringLiteral("RadioButtonSubject%1").arg(code));
        SubjectGroup->addButton(radio, code);
        subjects->addWidget(radio);
    }
    subjects->addStretch();
    rightLayout->addLayout(subjects);
    MemoMessage = new QPlainTextEdit;
    MemoMessage->setObjectName(QStringLiteral("MemoMessage"));
    rightLayout->addWidget(MemoMessage, 1);
    m_lower->addWidget(right);
    m_lower->setSizes({185, 600});

    ListBoxMessage = new QListWidget;
    ListBoxMessage->setObjectName(QStringLiteral("ListBoxMessage"));

    m_vertical = new QSplitter(Qt::Vertical);
    m_vertical->addWidget(m_naviStrip);
    m_vertical->addWidget(m_lower);
    m_vertical->addWidget(ListBoxMessage);
    m_vertical->setSizes({150, 330, 70});
    outer->addWidget(m_vertical, 1);
    setCentralWidget(central);

    // Panel 0 holds the character count; fillFlagPanels writes the stored flags into panels 1 to
    // 5.
    for (int i = 0; i < 6; ++i) {
        StatusPanels[i] = new QLabel;
        StatusPanels[i]->setMinimumWidth(i == 0 ? 120 : 60);
        statusBar()->addWidget(StatusPanels[i]);
    }

    connect(MemoMessage, &QPlainTextEdit::textChanged, this, &TFormReply::updateCount);
    // When OperationNaviTemplateTree is 0, tree items apply on a single click; any other value
    // makes them apply on a double click.
    connect(TreeViewTemplate, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if (m_settings.OperationNaviTemplateTree == 0)
            treeActivated(item);
    });
    connect(TreeViewTemplate, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (m_settings.OperationNaviTemplateTree != 0)
            treeActivated(item);
    });
    connect(ActionShowTree, &QAction::toggled, TreeViewTemplate, &QWidget::setVisible);
    // In reply mode only the list hides, so the message being answered stays visible; otherwise
    // the whole strip hides.
    connect(ActionNaviPanel, &QAction::toggled, this, [this](bool on) {
        if (m_data.replyMode)
            ListViewNavi->setVisible(on);
        else
            m_naviStrip->setVisible(on);
    });
    connect(ListBoxMessage, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        // A line naming a keyword ("%name%") selects it in the editor.
        const QString line = item->text();
        // Takes the text from the first percent sign to the last. In "X %a% Y", first is 2 and
        // last is 4, so mid(2, 3) gives "%a%". A line with fewer than two signs returns at once.
        const int first = line.indexOf(QLatin1Char('%'));
        const int last = line.lastIndexOf(QLatin1Char('%'));
        if (first < 0 || last <= first)
            return;
        const QString keyword = line.mid(first, last - first + 1);
        // Searches forward from the cursor and wraps to the start of the document when nothing
        // follows, so repeated double-clicks step through the occurrences.
        QTextCursor found = MemoMessage->document()->find(keyword, MemoMessage->textCursor());
        if (found.isNull())
            found = MemoMessage->document()->find(keyword);
        if (!found.isNull())
            MemoMessage->setTextCursor(found);
    });
}

void TFormReply::showEvent(QShowEvent *event)
{
    // Only the first show restores the settings and loads the data; later shows keep the current
    // state.
    if (!m_shown) {
        m_shown = true;
        IniFile ini;
        RestoreWindowPlacement(ini, this, kSection);
        // The top and bottom heights are at least 51 and 70, and the editor row gets the rest,
        // never below 100. A window 600 high with the default heights gets {150, 380, 70}.
        const int naviHeight = std::max(51, ini.ReadInteger(kSection, QStringLiteral("ReplyMessageHeight"), 150));
        const int messageHeight = std::max(70, ini.ReadInteger(kSection, QStringLiteral("MessageHeight"), 70));
        m_vertical->setSizes({naviHeight, std::max(100, height() - naviHeight - messageHeight), messageHeight});
        CheckBoxFlgPluralUpdate->setChecked(ini.ReadBool(kSection, QStringLiteral("FlgPluralUpdate"), false));
        ActionShowTree->setChecked(ini.ReadBool(kSection, QStringLiteral("TreeViewTemplate"), true));
        TreeViewTemplate->setVisible(ActionShowTree->isChecked());
        const int treeWidth = ini.ReadInteger(kSection, QStringLiteral("TreeViewTemplateWidht"), 185);
        // Once the window has its size: the splitter shares out only what it has.
        QTimer::singleShot(0, this, [this, treeWidth] {
            // The editor side keeps at least 200 of the width.
            m_lower->setSizes({treeWidth, std::max(200, m_lower->width() - treeWidth)});
        });
        ActionNaviPanel->setChecked(ini.ReadBool(kSection, QStringLiteral("NaviPanel"), true));
        if (m_data.replyMode)
            ListViewNavi->setVisible(ActionNaviPanel->isChecked());
        else
            m_naviStrip->setVisible(ActionNaviPanel->isChecked());
        // With individual preservation the window's own stored size is used, 9 by default;
        // otherwise the main window's size is used. A size of 0 or less keeps the current font
        // size. The editor and the quote pane share the same font.
        const int size = m_settings.NaviFontSizeIndividualPreservation
            ? ini.ReadInteger(kSection, QStringLiteral("NaviMessageFontSize"), 9)
            : m_mainFontSize;
        QFont f = MemoMessage->font();
        if (size > 0)
            f.setPointSize(size);
        MemoMessage->setFont(f);
        MemoReplyMessage->setFont(f);
        fillFlagPanels();
        fillNaviList();
        fillTemplates();
        updateCount();
        MemoMessage->setFocus();
    }
    QMainWindow::showEvent(event);
}

void TFormReply::fillFlagPanels()
{
    // StatusPanels + 1 passes panels 1 onward. A nonempty returned price fills the price field.
    const QString price = PostingFormParts::ShowStoredFlags(StatusPanels + 1, m_data.loginId, m_data.auctionId);
    if (!price.isEmpty())
        EditPrice->setText(price);
}

void TFormReply::fillNaviList()
{
    ListViewNavi->clear();
    const QVector<StoredNaviMessage> messages = DealNavi().NaviMessages(m_data.auctionId, m_data.loginId);
    QTreeWidgetItem *focus = nullptr;
    for (const StoredNaviMessage &m : messages) {
        auto *item = new QTreeWidgetItem(ListViewNavi);
        const int image = m.ImageIndex();
        // Image index 3 shows 送, 0 shows 未, and any other value leaves the column blank.
        item->setText(0, image == 3 ? QStringLiteral("送") : image == 0 ? QStringLiteral("未") : QString());
        item->setText(1, m.writeId);
        item->setText(2, QString::number(m.number));
        item->setText(3, m.subject);
        item->setText(4, QString(m.message).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        item->setData(4, Qt::UserRole, m.message);
        item->setText(5, m.writeDate);
        // The message with the same number as the one being answered becomes current.
        if (m.number == m_data.messageNumber)
            focus = item;
    }
    // When no message matches, a new post, as opposed to a reply, focuses the first message.
    if (!focus && !m_data.replyMode && ListViewNavi->topLevelItemCount() > 0)
        focus = ListViewNavi->topLevelItem(0);
    if (focus) {
        // setCurrentItem fires currentItemChanged, which overwrites the quote pane with that
        // message's text. The quoted text saved here is put back in reply mode.
        const QString quoted = MemoReplyMessage->toPlainText();
        ListViewNavi->setCurrentItem(focus);
        ListViewNavi->scrollToItem(focus);
        if (m_data.replyMode && !quoted.isEmpty())
            MemoReplyMessage->setPlainText(quoted);
    }
}

void TFormReply::fillTemplates()
{
    MenuTemplate->clear();
    MenuTemplateInsert->clear();
    MenuPersonal->clear();
    TreeViewTemplate->clear();
    NaviTemplateTable table;
    const QVector<NaviTemplateRow> rows = table.TreeOrder();
    auto *root = new QTreeWidgetItem(TreeViewTemplate, {QStringLiteral("テンプレート")});
    root->setIcon(0, TemplateImages::Folder());
    QHash<QString, QTreeWidgetItem *> byId;
    for (const NaviTemplateRow &row : rows) {
        // A row whose parentId is not yet in byId lands under the root, so a folder has to come
        // before its contents in the rows.
        QTreeWidgetItem *parent = byId.value(row.parentId, root);
        auto *item = new QTreeWidgetItem(parent, {row.saveName});
        item->setData(0, StateRole, row.folder ? 0 : TemplateState);
        item->setIcon(0, row.folder ? TemplateImages::Folder() : TemplateImages::Template());
        byId.insert(row.id, item);
        if (row.folder)
            continue;
        const QString name = row.saveName;
        // The menus list templates only, flat. Each clears the message list first; the Template
        // menu replaces the editor contents and the Insert menu inserts at the cursor.
        MenuTemplate->addAction(name, this, [this, name] {
            ListBoxMessage->clear();
            ApplyTemplate(name, false);
        });
        MenuTemplateInsert->addAction(name, this, [this, name] {
            ListBoxMessage->clear();
            ApplyTemplate(name, true);
        });
    }
    const QStringList personal = {QStringLiteral("なまえ"), QStringLiteral("名前"), QStringLiteral("郵便番号"),
                                  QStringLiteral("住所"), QStringLiteral("電話番号"), QStringLiteral("メール")};
    const QStringList personalMenu = {QStringLiteral("なまえ(&K)"), QStringLiteral("名前(&N)"),
                                      QStringLiteral("郵便番号(&P)"), QStringLiteral("住所(&A)"),
                                      QStringLiteral("電話番号(&T)"), QStringLiteral("メール(&M)")};
    auto *mine = new QTreeWidgetItem(TreeViewTemplate, {QStringLiteral("個人設定")});
    mine->setIcon(0, TemplateImages::Folder());
    for (int i = 0; i < personal.size(); ++i) {
        auto *item = new QTreeWidgetItem(mine, {personal.at(i)});
        item->setData(0, StateRole, PersonalState);
        // Each personal menu entry takes the same path as its tree item.
        MenuPersonal->addAction(personalMenu.at(i), this, [this, item] { treeActivated(item); });
    }
    auto *seller = new QTreeWidgetItem(TreeViewTemplate, {QStringLiteral("出品者情報")});
    seller->setIcon(0, TemplateImages::Folder());
    // Seller items have no menu entries; only the tree offers them.
    for (const QString &label : {QStringLiteral("ID"), QStringLiteral("氏名"), QStringLiteral("メール")}) {
        auto *item = new QTreeWidgetItem(seller, {label});
        item->setData(0, StateRole, SellerState);
    }
    TreeViewTemplate->expandAll();
    TreeViewTemplate->setCurrentItem(root);
}

void TFormReply::treeActivated(QTreeWidgetItem *item)
{
    // insertText writes through a text cursor, which the editor's read-only state does not stop,
    // so tree items are ignored while sending.
    if (!item || m_sending)
        return;
    const int state = item->data(0, StateRole).toInt();
    const QString label = item->text(0);
    if (state == TemplateState) {
        ApplyTemplate(label, false);
    } else if (state == PersonalState) {
        const PersonalDataTable::PersonalData me = PersonalDataTable::Read();
        // The keys match the texts of the personal tree items; a label not found here inserts an
        // empty string.
        const QHash<QString, QString> values = {{QStringLiteral("なまえ"), me.namePhonetic},
                                                {QStringLiteral("名前"), me.name},
                                                {QStringLiteral("郵便番号"), me.post},
                                                {QStringLiteral("住所"), me.address1},
                                                {QStringLiteral("電話番号"), me.tel},
                                                {QStringLiteral("メール"), me.mail}};
        insertText(values.value(label));
    } else if (state == SellerState) {
        // The ID comes from the displayed field. The name and the mail are looked up, and inserted
        // only when the seller record exists.
        if (label == QLatin1String("ID")) {
            insertText(EditDisplayId->text());
        } else {
            const SellerInfo seller = TableDisplayMaster::Read(m_data.sellerId);
            if (seller.found)
                insertText(label == QStringLiteral("氏名") ? seller.name : seller.mail);
        }
    }
    MemoMessage->setFocus();
}

void TFormReply::ApplyTemplate(const QString &name, bool insertOnly)
{
    DealNavi deal;
    // PrInsert is read fresh from the settings on each application, and is true by default.
    deal.PrInsert = IniFile().ReadBool(QString::fromLatin1(Tessaly::SectionSetting), QStringLiteral("PrInsert"), true);
    // Insert-only expands the template and puts the result at the cursor. Otherwise LoadTemplate's
    // result replaces the subject, the text and all five flags.
    const NaviTemplateText t = insertOnly ? deal.ExpandTemplate(m_data.auctionId, m_data.loginId, name)
                                          : deal.LoadTemplate(m_data.auctionId, m_data.loginId, name);
    if (insertOnly) {
        insertText(t.text);
    } else {
        // A subject outside 1 to 4 leaves the current radio choice as it is.
        if (t.subject >= 1 && t.subject <= 4)
            SubjectGroup->button(t.subject)->setChecked(true);
        MemoMessage->setPlainText(t.text);
        for (int i = 0; i < 5; ++i)
            CheckBoxFlg[i]->setChecked(t.flags[size_t(i)]);
    }
    // Keyword errors always go to the message list; a box appears as well when NaviKeywordErrorMsg
    // is set.
    if (t.error) {
        AddMessage(t.ErrorText());
        if (m_settings.NaviKeywordErrorMsg)
            QMessageBox::critical(this, QStringLiteral("キーワード変換エラー"), t.ErrorText());
    }
}

void TFormReply::insertText(const QString &text)
{
    // Inserts at the cursor, replacing any selected text.
    MemoMessage->textCursor().insertText(text);
}

void TFormReply::Quote(bool withMarks)
{
    QString selected = MemoReplyMessage->textCursor().selectedText();
    // selectedText marks line breaks with U+2029. Turning them into \n lets the marks go on every
    // line, so "a\nb" becomes "＞ a\n＞ b".
    selected.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    if (selected.isEmpty())
        return;
    if (withMarks)
        selected = QStringLiteral("＞ ") + selected.replace(QLatin1Char('\n'), QStringLiteral("\n＞ "));
    insertText(selected);
    MemoMessage->setFocus();
}

void TFormReply::AddMessage(const QString &text)
{
    // Each piece between "\n\r" pairs becomes its own list row, and the list then scrolls to the
    // newest row.
    for (const QString &line : text.split(QStringLiteral("\n\r")))
        ListBoxMessage->addItem(line);
    ListBoxMessage->scrollToBottom();
}

int TFormReply::SubjectKind() const
{
    // checkedId is -1 when nothing is checked; that becomes 0, which Send rejects.
    return SubjectGroup->checkedId() > 0 ? SubjectGroup->checkedId() : 0;
}

void TFormReply::updateCount()
{
    // Counts the UTF-16 code units of the plain text.
    StatusPanels[0]->setText(QStringLiteral("文字数：") + QString::number(MemoMessage->toPlainText().size()));
}

void TFormReply::lockInputs(bool locked)
{
    // Stop is enabled exactly while the inputs are locked; callers adjust it afterwards where
    // needed.
    ActionSend->setEnabled(!locked);
    ActionStop->setEnabled(locked);
    for (QAbstractButton *b : SubjectGroup->buttons())
        b->setEnabled(!locked);
    MemoMessage->setReadOnly(locked);
    for (QCheckBox *c : CheckBoxFlg)
        c->setEnabled(!locked);
    CheckBoxFlgPluralUpdate->setEnabled(!locked);
    MenuTemplate->setEnabled(!locked);
    MenuTemplateInsert->setEnabled(!locked);
    MenuPersonal->setEnabled(!locked);
    TreeViewTemplate->setEnabled(!locked);
}

void TFormReply::Send()
{
    // A second Send while a post is running does nothing.
    if (m_sending)
        return;
    // Refuses while another job runs, when there is no controller, or while the controller is
    // already posting.
    if ((JobRunning && JobRunning()) || !m_poster || m_poster->Sending()) {
        AddMessage(QStringLiteral("ダウンロード中です。送信できません。"));
        return;
    }
    // What is checked is what is posted: subject, text and flags are taken
    // once, now, and the editors stay read-only until the post has ended.
    PostRequest request;
    request.kind = PostKind::Navi;
    request.loginId = m_data.loginId;
    request.aid = m_data.auctionId;
    request.title = m_data.title;
    request.sellerId = m_data.sellerId;
    request.subjectKind = SubjectKind();
    request.text = FormText(MemoMessage->toPlainText());
    for (int i = 0; i < 5; ++i)
        request.flags[size_t(i)] = CheckBoxFlg[i]->isChecked();
    request.pluralUpdate = CheckBoxFlgPluralUpdate->isChecked();
    // A subject of 0 means no subject was chosen.
    if (request.subjectKind == 0) {
        AddMessage(QStringLiteral("件名が選択されていません"));
        return;
    }
    if (request.text.trimmed().isEmpty()) {
        AddMessage(QStringLiteral("本文が入力されていません"));
        return;
    }
    // The site's form carries Shift_JIS only: such characters would reach the
    // seller as something else.
    const QStringList bad = CharactersOutsideCp932(request.text);
    if (!bad.isEmpty()) {
        AddMessage(Cp932ProblemMessage(bad, QStringLiteral("送信")));
        return;
    }
    lockInputs(true);
    // lockInputs(true) enabled Stop; it is switched off again until the post really starts, so no
    // stop can be asked for during the questions below.
    ActionStop->setEnabled(false);
    auto unlock = [this] { lockInputs(false); };
    // The last post to this deal may have arrived: no resend before the user
    // says they checked.
    if (!m_poster->CheckedBeforeResend(request, Ask)) {
        unlock();
        AddMessage(QStringLiteral("送信を取りやめました"));
        return;
    }
    // The final confirmation names the subject and appears only when ConfirmationNaviTransmission
    // is set. Cancel unlocks the inputs and keeps everything else.
    if (m_settings.ConfirmationNaviTransmission
        && !Ask(QStringLiteral("件名：") + subjectCaption(request.subjectKind) + QStringLiteral("\r\n送信しますか？"))) {
        unlock();
        return;
    }
    // The tab is looked up only after every question has been answered.
    request.tabId = TableTabMaster(m_data.loginId).TabOfAuction(m_data.auctionId);

    m_sending = true;
    AddMessage(QStringLiteral("送信処理中…"));
    ActionStop->setEnabled(true);
    // The window deletes itself on close, so the callback reaches completed only while the
    // QPointer still points at a live window.
    QPointer<TFormReply> self(this);
    const PostController::Owner owner =
        PostController::WindowOwner(this, ActionStop, [self](const PostSteps::Outcome &outcome) {
            if (self)
                self->completed(outcome);
        });
    // If Start refuses, the sending state and the locks are undone.
    if (!m_poster || !m_poster->Start({request}, false, owner)) {
        m_sending = false;
        unlock();
        AddMessage(QStringLiteral("ダウンロード中です。送信できません。"));
    }
}

void TFormReply::completed(const PostSteps::Outcome &outcome)
{
    // The sending state and the locks are cleared before the outcome is handled, so the inputs are
    // usable again whenever the window stays open.
    m_sending = false;
    lockInputs(false);
    switch (outcome.status) {
    case PostStatus::Posted:
        // WA_DeleteOnClose makes this close also delete the window.
        close();
        return;
    case PostStatus::MayHavePosted:
        // The text stays; sending it again asks first whether the user checked.
        AddMessage(outcome.text);
        // The box text is preferred; the plain outcome text is used when the box text is empty.
        ShowError(QStringLiteral("送信エラー"), outcome.box.isEmpty() ? outcome.text : outcome.box);
        return;
    default:
        AddMessage(outcome.text.isEmpty() ? QStringLiteral("送信に失敗しました…") : outcome.text);
        return;
    }
}

void TFormReply::StopSending()
{
    // Ignored unless a post is running and Stop is enabled, so the question cannot be stacked.
    if (!m_sending || !m_poster || !ActionStop->isEnabled())
        return;
    ActionStop->setEnabled(false);
    // Posting is paused while the question waits for the user.
    m_poster->Pause();
    const bool yes = Ask(QStringLiteral("送信を中止しますか？"));
    // m_poster is checked again after the modal question, before it is used.
    if (!m_poster)
        return;
    if (yes) {
        m_poster->RequestStop();
    } else {
        // Not stopped: the stop stays at hand for a later change of mind.
        ActionStop->setEnabled(m_sending);
        m_poster->Resume();
    }
}

void TFormReply::closeEvent(QCloseEvent *event)
{
    // Closing during a post pauses it for the question. Declining resumes the post and keeps the
    // window open; accepting requests a stop and closes anyway.
    if (m_sending && m_poster) {
        m_poster->Pause();
        const bool ok = Ask(QStringLiteral("フォームを閉じますか？\n\r送信／送信データ受信に失敗する可能性があります。"));
        if (!ok) {
            m_poster->Resume();
            event->ignore();
            return;
        }
        m_poster->RequestStop();
    }
    IniFile::Batch batch;
    IniFile ini;
    SaveWindowPlacement(ini, this, kSection, Settings::PlacementMode::RememberedState);
    const QList<int> sizes = m_vertical->sizes();
    // Saves the top and bottom heights; showEvent works out the middle one from the window height.
    ini.WriteInteger(kSection, QStringLiteral("ReplyMessageHeight"), sizes.value(0));
    ini.WriteInteger(kSection, QStringLiteral("MessageHeight"), sizes.value(2));
    ini.WriteBool(kSection, QStringLiteral("FlgPluralUpdate"), CheckBoxFlgPluralUpdate->isChecked());
    ini.WriteBool(kSection, QStringLiteral("TreeViewTemplate"), ActionShowTree->isChecked());
    ini.WriteInteger(kSection, QStringLiteral("TreeViewTemplateWidht"), m_lower->sizes().value(0));
    ini.WriteBool(kSection, QStringLiteral("NaviPanel"), ActionNaviPanel->isChecked());
    // The font size is stored only under per-window preservation, which is also the only case in
    // which showEvent reads it.
    if (m_settings.NaviFontSizeIndividualPreservation)
        ini.WriteInteger(kSection, QStringLiteral("NaviMessageFontSize"), MemoMessage->font().pointSize());
    batch.Commit();
    QMainWindow::closeEvent(event);
}
