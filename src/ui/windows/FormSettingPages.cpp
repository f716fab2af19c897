// The pages of the settings dialog: their controls and layout.
#include "ui/windows/FormSetting.h"

#include "ui/windows/LabelListEditor.h"
#include "ui/windows/LoginListEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Creates a check box on `page` and appends it to `layout`, so the controls appear on the page in
// the order of the calls.
QCheckBox *NewCheck(QWidget *page, QBoxLayout *layout, const char *name, const QString &caption)
{
    auto *box = new QCheckBox(caption, page);
    box->setObjectName(QString::fromLatin1(name));
    layout->addWidget(box);
    return box;
}

// The combo is not placed in any layout; the caller does that. Its index follows `items`, so index
// 0 is the first string given.
QComboBox *NewCombo(QWidget *parent, const char *name, const QStringList &items)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->addItems(items);
    return combo;
}

QPushButton *NewButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Inside a QDialog, push buttons are auto-default unless told otherwise, and Enter would press
    // whichever one has focus. Turning this off keeps Enter from triggering the page buttons.
    button->setAutoDefault(false);
    return button;
}

// A group of labelled combo boxes ("ダブルクリック", "エンター", ...).
QGroupBox *NewComboGroup(QWidget *page, const QString &title, const QList<QPair<QString, QComboBox *>> &rows)
{
    auto *group = new QGroupBox(title, page);
    auto *form = new QFormLayout(group);
    // addRow moves each combo into the group box, even though it was created with the page as its
    // parent.
    for (const auto &row : rows)
        form->addRow(row.first, row.second);
    return group;
}

} // namespace

// Creates a page under PageControl and records its caption as the dynamic property "caption",
// where it can be read back by name. The bare QVBoxLayout is owned by the page; Build* methods
// fetch it with layout(). The page lands at index `page` in both PageControl and m_pages only when
// pages are built in ascending Page order with none skipped. QList::insert requires `page` to be
// no larger than the list's current size.
QWidget *TFormSetting::NewPage(int page, const char *name, const QString &caption)
{
    auto *widget = new QWidget(PageControl);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setProperty("caption", caption);
    new QVBoxLayout(widget);
    PageControl->insertWidget(page, widget);
    m_pages.insert(page, widget);
    return widget;
}

void TFormSetting::BuildWholePage()
{
    QWidget *page = NewPage(PageWhole, "TabSheetWhole", QStringLiteral("全般"));
    // This cast holds because NewPage gave every page a QVBoxLayout.
    auto *layout = static_cast<QBoxLayout *>(page->layout());
    CheckBoxWholeTaskTray = NewCheck(page, layout, "CheckBoxWholeTaskTray", QStringLiteral("最小化時にタスクトレイに格納する(&T)"));
    CheckBoxWholeTemplatePr = NewCheck(page, layout, "CheckBoxWholeTemplatePr", QStringLiteral("テンプレート呼出し時にPR文を挿入する(&P)"));
    layout->addStretch(1);
    // toggled fires on any change of state, including setChecked called from code, so ApplyPrRule
    // also runs when stored values are loaded into the box.
    connect(CheckBoxWholeTemplatePr, &QCheckBox::toggled, this, &TFormSetting::ApplyPrRule);
}

void TFormSetting::BuildBidPage()
{
    QWidget *page = NewPage(PageBid, "TabSheetBid", QStringLiteral("落札"));
    auto *layout = static_cast<QBoxLayout *>(page->layout());

    // The order of the flag choices here fixes the meaning of each index: 0 is 指定文字, 1 is ●, and 2
    // is the date.
    ComboBoxBidFlg = NewCombo(page, "ComboBoxBidFlg", {QStringLiteral("指定文字"), QStringLiteral("●"), QStringLiteral("日付(MM/DD)")});
    EditBidFlgStr = new QLineEdit(page);
    EditBidFlgStr->setObjectName(QStringLiteral("EditBidFlgStr"));
    auto *flagRow = new QHBoxLayout;
    flagRow->addWidget(new QLabel(QStringLiteral("フラグ"), page));
    flagRow->addWidget(ComboBoxBidFlg);
    flagRow->addWidget(EditBidFlgStr);
    flagRow->addStretch(1);
    layout->addLayout(flagRow);

    CheckBoxBidDblClickFlgChange = NewCheck(page, layout, "CheckBoxBidDblClickFlgChange", QStringLiteral("ダブルクリックでフラグ変更(&D)"));
    CheckBoxBidPriceComma = NewCheck(page, layout, "CheckBoxBidPriceComma", QStringLiteral("金額を，で区切る(&C)"));

    ComboBoxBidListCopy = NewCombo(page, "ComboBoxBidListCopy",
                                   {QStringLiteral("商品ID"), QStringLiteral("商品名"), QStringLiteral("出品者ID"),
                                    QStringLiteral("氏名"), QStringLiteral("個数"), QStringLiteral("落札価格")});
    auto *copyRow = new QHBoxLayout;
    copyRow->addWidget(new QLabel(QStringLiteral("落札リストデフォルトコピー(Ctrl+C)"), page));
    copyRow->addWidget(ComboBoxBidListCopy);
    copyRow->addStretch(1);
    layout->addLayout(copyRow);

    ButtonBidBackColorChenge = NewButton(page, "ButtonBidBackColorChenge", QStringLiteral("背景色変更"));
    ShapeBidBackColor = new QFrame(page);
    ShapeBidBackColor->setObjectName(QStringLiteral("ShapeBidBackColor"));
    ShapeBidBackColor->setFrameShape(QFrame::Box);
    ShapeBidBackColor->setFixedSize(48, 22);
    // With automatic background filling on, the frame paints its palette's window colour, so the
    // swatch shows whatever colour is set through its palette.
    ShapeBidBackColor->setAutoFillBackground(true);
    ButtonBidBackColorDefault = NewButton(page, "ButtonBidBackColorDefault", QStringLiteral("デフォルト色"));
    LabelBidBackColor = new QLabel(page);
    LabelBidBackColor->setObjectName(QStringLiteral("LabelBidBackColor"));
    // This label is in no layout and stays hidden; it only carries a value.
    LabelBidBackColor->hide();
    auto *colorRow = new QHBoxLayout;
    colorRow->addWidget(ButtonBidBackColorChenge);
    colorRow->addWidget(ShapeBidBackColor);
    colorRow->addWidget(ButtonBidBackColorDefault);
    colorRow->addStretch(1);
    layout->addLayout(colorRow);
    layout->addStretch(1);

    // Both combos run the same rule. currentIndexChanged also fires when code changes the index,
    // so the rule is reapplied whenever values are filled in.
    connect(ComboBoxBidFlg, &QComboBox::currentIndexChanged, this, &TFormSetting::ApplyFlagRule);
    connect(ComboBoxBidListCopy, &QComboBox::currentIndexChanged, this, &TFormSetting::ApplyFlagRule);
}

void TFormSetting::BuildNaviPage()
{
    QWidget *page = NewPage(PageNavi, "TabSheetNavi", QStringLiteral("取引ナビ"));
    auto *layout = static_cast<QBoxLayout *>(page->layout());
    CheckBoxNaviKeywordErrorMsg = NewCheck(page, layout, "CheckBoxNaviKeywordErrorMsg", QStringLiteral("キーワードが変換できなかった場合メッセージボックスを表示する"));
    CheckBoxNaviFontSizeIndividualPreservation = NewCheck(page, layout, "CheckBoxNaviFontSizeIndividualPreservation", QStringLiteral("個別にフォントサイズを保存する"));
    CheckBoxNaviMessageShowUnsealing = NewCheck(page, layout, "CheckBoxNaviMessageShowUnsealing", QStringLiteral("メッセージ表示で開封する"));
    CheckBoxNaviCopyNumberCommaHalf = NewCheck(page, layout, "CheckBoxNaviCopyNumberCommaHalf", QStringLiteral("数値とカンマのみをコピーする場合は半角に変換する"));
    CheckBoxNaviCopyNumberCommaDelete = NewCheck(page, layout, "CheckBoxNaviCopyNumberCommaDelete", QStringLiteral("数値とカンマのみをコピーする場合はカンマを取り除く"));
    CheckBoxNaviDblClickEmNumberComma = NewCheck(page, layout, "CheckBoxNaviDblClickEmNumberComma", QStringLiteral("全角数値をダブルクリックした場合に連続する全角数値・カンマを選択する"));
    layout->addStretch(1);
}

void TFormSetting::BuildOperationPages()
{
    QWidget *page = NewPage(PageOperation1, "TabSheetOperation1", QStringLiteral("操作"));
    auto *layout = static_cast<QBoxLayout *>(page->layout());
    // Both bid-list combos share this list, so double-click and Enter offer the same actions at
    // the same indices. The navi list pair below works the same way.
    const QStringList rowChoices = {QStringLiteral("ブラウザで表示"), QStringLiteral("選択行ナビデータダウンロード")};
    const QStringList naviChoices = {QStringLiteral("開封"), QStringLiteral("開く")};
    ComboBoxOperationBidListDblClick = NewCombo(page, "ComboBoxOperationBidListDblClick", rowChoices);
    ComboBoxOperationBidListEnter = NewCombo(page, "ComboBoxOperationBidListEnter", rowChoices);
    ComboBoxOperationNaviListDblClick = NewCombo(page, "ComboBoxOperationNaviListDblClick", naviChoices);
    ComboBoxOperationNaviListEnter = NewCombo(page, "ComboBoxOperationNaviListEnter", naviChoices);
    ComboBoxOperationStatusBarClick = NewCombo(page, "ComboBoxOperationStatusBarClick",
                                               {QStringLiteral("出品者情報入力パネル表示／表示切替"),
                                                QStringLiteral("メモ書きパネル表示／表示切替"),
                                                QStringLiteral("ナビパネル表示／表示切替")});
    layout->addWidget(NewComboGroup(page, QStringLiteral("落札リスト"),
                                    {{QStringLiteral("ダブルクリック"), ComboBoxOperationBidListDblClick},
                                     {QStringLiteral("エンター"), ComboBoxOperationBidListEnter}}));
    layout->addWidget(NewComboGroup(page, QStringLiteral("ナビリスト"),
                                    {{QStringLiteral("ダブルクリック"), ComboBoxOperationNaviListDblClick},
                                     {QStringLiteral("エンター"), ComboBoxOperationNaviListEnter}}));
    layout->addWidget(NewComboGroup(page, QStringLiteral("ステータスバー"),
                                    {{QStringLiteral("クリック"), ComboBoxOperationStatusBarClick}}));
    layout->addStretch(1);

    QWidget *page2 = NewPage(PageOperation2, "TabSheetOperation2", QStringLiteral("操作2"));
    auto *layout2 = static_cast<QBoxLayout *>(page2->layout());
    const QStringList treeChoices = {QStringLiteral("シングルクリックで適用"), QStringLiteral("ダブルクリックで適用")};
    ComboBoxOperationNaviTemplateTree = NewCombo(page2, "ComboBoxOperationNaviTemplateTree", treeChoices);
    ComboBoxOperationEvaluationTemplateTree = NewCombo(page2, "ComboBoxOperationEvaluationTemplateTree", treeChoices);
    layout2->addWidget(NewComboGroup(page2, QStringLiteral("テンプレートツリー"),
                                     {{QStringLiteral("ナビ"), ComboBoxOperationNaviTemplateTree},
                                      {QStringLiteral("評価"), ComboBoxOperationEvaluationTemplateTree}}));
    layout2->addStretch(1);
}

void TFormSetting::BuildLoginPage()
{
    QWidget *page = NewPage(PageLogin, "TabSheetLogin", QStringLiteral("ログイン"));
    auto *layout = static_cast<QBoxLayout *>(page->layout());
    // The editor is built on m_logins, the object whose Changed() and Passwords() the dialog
    // reports after OK through LoginsChanged and Passwords.
    LoginList = new LoginListEditor(m_logins, page);
    LoginList->setObjectName(QStringLiteral("LoginList"));
    // A stretch factor of 1 gives the login list all spare vertical space on the page.
    layout->addWidget(LoginList, 1);
    connect(LoginList, &LoginListEditor::refused, this,
            [this](const QString &text) { ShowMessage(QStringLiteral("エラー"), text, 2); });

    CheckBoxLoginAutoLogin = NewCheck(page, layout, "CheckBoxLoginAutoLogin", QStringLiteral("アプリケーション起動時メインID自動ログイン(&M)"));
    CheckBoxLoginRegistBidDownloadNow = NewCheck(page, layout, "CheckBoxLoginRegistBidDownloadNow", QStringLiteral("起動時に登録IDの新規落札データをダウンロードする"));
    CSpinEditLoginRegistBidDownloadNowLimit = new QSpinBox(page);
    CSpinEditLoginRegistBidDownloadNowLimit->setObjectName(QStringLiteral("CSpinEditLoginRegistBidDownloadNowLimit"));
    // The lower bound of -1 matches the label, where -1 means no limit; 0 is also allowed.
    CSpinEditLoginRegistBidDownloadNowLimit->setRange(-1, 20);
    auto *limitRow = new QHBoxLayout;
    // The 20-pixel indent places the limit row under the check box above it, showing that it
    // belongs to that option.
    limitRow->addSpacing(20);
    limitRow->addWidget(new QLabel(QStringLiteral("一日の取得制限（-1は無制限になります）"), page));
    limitRow->addWidget(CSpinEditLoginRegistBidDownloadNowLimit);
    limitRow->addStretch(1);
    layout->addLayout(limitRow);

    CheckBoxLoginTaskTrayShowBalloon = NewCheck(page, layout, "CheckBoxLoginTaskTrayShowBalloon", QStringLiteral("タスクトレイのログイン結果をバルーンで表示する(&B)"));
    CheckBoxLoginTaskTrayShowBalloon->setToolTip(QStringLiteral("デスクトップによってはバルーンを使用できません"));
    CSpinEditLoginTaskTrayShowMessageTime = new QSpinBox(page);
    CSpinEditLoginTaskTrayShowMessageTime->setObjectName(QStringLiteral("CSpinEditLoginTaskTrayShowMessageTime"));
    // The display time runs from 1 to 20 seconds, so a time of 0 cannot be entered.
    CSpinEditLoginTaskTrayShowMessageTime->setRange(1, 20);
    auto *timeRow = new QHBoxLayout;
    timeRow->addWidget(new QLabel(QStringLiteral("タスクトレイのログイン結果表示時間（秒）"), page));
    timeRow->addWidget(CSpinEditLoginTaskTrayShowMessageTime);
    timeRow->addStretch(1);
    layout->addLayout(timeRow);
}

void TFormSetting::BuildPersonalPages()
{
    QWidget *info = NewPage(PagePersonalInfo, "TabSheetPersonalInfo", QStringLiteral("個人設定 情報"));
    auto *layout = static_cast<QBoxLayout *>(info->layout());
    layout->addWidget(new QLabel(QStringLiteral("自分の情報を入力します。"), info));
    layout->addWidget(new QLabel(QStringLiteral("入力した情報は取引ナビテンプレートのキーワードなどで使用できます。"), info));
    auto *form = new QFormLayout;
    // Each call adds one labelled row to `form`, so the rows appear in the order of the
    // assignments below.
    auto edit = [info, form](const char *name, const QString &label) {
        auto *e = new QLineEdit(info);
        e->setObjectName(QString::fromLatin1(name));
        form->addRow(label, e);
        return e;
    };
    EditPersonalNamePhonetic = edit("EditPersonalNamePhonetic", QStringLiteral("なまえ"));
    EditPersonalName = edit("EditPersonalName", QStringLiteral("名前"));
    EditPersonalPost = edit("EditPersonalPost", QStringLiteral("郵便番号"));
    EditPersonalAddress1 = edit("EditPersonalAddress1", QStringLiteral("住所"));
    EditPersonalTel = edit("EditPersonalTel", QStringLiteral("電話番号"));
    EditPersonalMail = edit("EditPersonalMail", QStringLiteral("メール"));
    layout->addLayout(form);
    layout->addStretch(1);

    // Any change in any list editor sets m_listsChanged; nothing in this file sets it back to
    // false. Refusals are shown the same way as in the login list.
    auto listEditor = [this](QWidget *page, const QString &title, const char *name) {
        auto *editor = new LabelListEditor(title, QString::fromLatin1(name), page);
        connect(editor, &LabelListEditor::changed, this, [this] { m_listsChanged = true; });
        connect(editor, &LabelListEditor::refused, this,
                [this](const QString &text) { ShowMessage(QStringLiteral("エラー"), text, 2); });
        return editor;
    };
    QWidget *quotation = NewPage(PagePersonalInfoQuotation, "TabSheetPersonalInfoQuotation", QStringLiteral("個人設定 引用"));
    auto *grid = new QGridLayout;
    const char *quotationNames[5] = {"ListQuotationName", "ListQuotationPost", "ListQuotationAddress",
                                     "ListQuotationTel", "ListQuotationMail"};
    const QString quotationTitles[5] = {QStringLiteral("氏名"), QStringLiteral("郵便番号"), QStringLiteral("住所"),
                                        QStringLiteral("電話番号"), QStringLiteral("メールアドレス")};
    for (int i = 0; i < 5; ++i) {
        QuotationLists[i] = listEditor(quotation, quotationTitles[i], quotationNames[i]);
        // The grid has three columns. For i=0..2 the lists go in row 0, columns 0–2; i=3 goes to
        // row 1, column 0; and i=4 goes to row 1, column 1.
        grid->addWidget(QuotationLists[i], i / 3, i % 3);
    }
    // A stretch factor of 1 lets the grid of lists take the page's spare height.
    static_cast<QBoxLayout *>(quotation->layout())->addLayout(grid, 1);

    QWidget *display = NewPage(PageDisplayInfo, "TabSheetDisplayInfo", QStringLiteral("出品者情報 取得"));
    auto *row = new QHBoxLayout;
    DisplayInfoLists[0] = listEditor(display, QStringLiteral("氏名"), "ListDisplayInfoName");
    DisplayInfoLists[1] = listEditor(display, QStringLiteral("メール"), "ListDisplayInfoMail");
    row->addWidget(DisplayInfoLists[0]);
    row->addWidget(DisplayInfoLists[1]);
    static_cast<QBoxLayout *>(display->layout())->addLayout(row, 1);
}

void TFormSetting::BuildMailAndConfirmationPages()
{
    QWidget *mail = NewPage(PageMail, "TabSheetMail", QStringLiteral("メール"));
    auto *mailLayout = static_cast<QBoxLayout *>(mail->layout());
    CheckBoxMailEncloses = NewCheck(mail, mailLayout, "CheckBoxMailEncloses", QStringLiteral("件名・本文を「\"」で囲ってメーラーに送る(&D)"));
    mailLayout->addStretch(1);

    QWidget *confirmation = NewPage(PageConfirmation, "TabSheetConfirmation", QStringLiteral("確認"));
    auto *layout = static_cast<QBoxLayout *>(confirmation->layout());
    // names, captions and CheckBoxConfirmation are parallel arrays, so box i always has names[i]
    // and captions[i]. Any code that reads the boxes by index relies on this order.
    const char *names[7] = {"CheckBoxConfirmationBidDownload",     "CheckBoxConfirmationNaviDownload",
                            "CheckBoxConfirmationNaviTransmission", "CheckBoxConfirmationNaviUnsealing",
                            "CheckBoxConfirmationNaviOpen",         "CheckBoxConfirmationEvaluationTransmission",
                            "CheckBoxConfirmationBidListIconChange"};
    const QString captions[7] = {QStringLiteral("落札データダウンロード時に確認する"), QStringLiteral("ナビデータダウンロード時に確認する"),
                                 QStringLiteral("ナビ送信時に確認する"),               QStringLiteral("ナビ開封／未開封時に確認する"),
                                 QStringLiteral("ナビを開く時に確認する"),             QStringLiteral("評価送信時に確認する"),
                                 QStringLiteral("アイコン変更時に確認する")};
    for (int i = 0; i < 7; ++i)
        CheckBoxConfirmation[i] = NewCheck(confirmation, layout, names[i], captions[i]);
    layout->addStretch(1);
}

void TFormSetting::BuildFontPage()
{
    QWidget *page = NewPage(PageFontColor, "TabSheetFontColor", QStringLiteral("色・フォント"));
    auto *layout = static_cast<QBoxLayout *>(page->layout());
    const QString titles[3] = {QStringLiteral("落札リスト"), QStringLiteral("取引ナビリスト"), QStringLiteral("取引ナビ本文")};
    const char *names[3] = {"PanelFontBidList", "PanelFontNaviList", "PanelFontNaviMemo"};
    for (int i = 0; i < 3; ++i) {
        FontSamples[i] = new QLabel(titles[i], page);
        FontSamples[i]->setObjectName(QString::fromLatin1(names[i]));
        FontSamples[i]->setFrameShape(QFrame::StyledPanel);
        FontSamples[i]->setFrameShadow(QFrame::Sunken);
        FontSamples[i]->setMinimumHeight(44);
        FontSamples[i]->setAlignment(Qt::AlignCenter);
        FontSamples[i]->setAutoFillBackground(true);
        QPalette pal = FontSamples[i]->palette();
        // The Window colour is set to Base so that each sample shows a text-field background
        // instead of the dialog's colour. This only shows because automatic background filling is
        // on.
        pal.setColor(QPalette::Window, pal.color(QPalette::Base));
        FontSamples[i]->setPalette(pal);
        auto *change = NewButton(page, "ButtonFontChange", QStringLiteral("フォント変更"));
        // Every row's button is created with the same name and then renamed here, so each row gets
        // a distinct object name such as "PanelFontBidListChange".
        change->setObjectName(QString::fromLatin1(names[i]) + QStringLiteral("Change"));
        auto *color = NewButton(page, "ButtonFontColor", QStringLiteral("文字色"));
        color->setObjectName(QString::fromLatin1(names[i]) + QStringLiteral("Color"));
        // `i` is captured by value, so each button acts on its own row; a reference capture would
        // refer to the loop variable after the loop has ended.
        connect(change, &QPushButton::clicked, this, [this, i] { ChooseFont(i); });
        connect(color, &QPushButton::clicked, this, [this, i] { ChooseFontColor(i); });
        auto *row = new QHBoxLayout;
        row->addWidget(FontSamples[i], 1);
        row->addWidget(change);
        row->addWidget(color);
        layout->addLayout(row);
    }
    ButtonFontDefault = NewButton(page, "ButtonFontDefault", QStringLiteral("デフォルトに戻す"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("※取引ナビのフォントサイズは無視されます"), page));
    bottom->addStretch(1);
    bottom->addWidget(ButtonFontDefault);
    layout->addLayout(bottom);
    layout->addStretch(1);
    connect(ButtonFontDefault, &QPushButton::clicked, this, [this] {
        // Only the face is set; every other field keeps FontRecord's default value. All three
        // samples get this same record.
        FontRecord plain;
        plain.face = QStringLiteral("ＭＳ Ｐゴシック");
        for (int i = 0; i < 3; ++i)
            SetFontSample(i, plain);
    });
}

void TFormSetting::BuildAutoRefreshPage()
{
    QWidget *page = NewPage(PageAutoRefresh, "TabSheetAutoRefresh", QStringLiteral("自動更新"));
    auto *layout = static_cast<QBoxLayout *>(page->layout());
    CheckBoxAutoRefresh = NewCheck(page, layout, "CheckBoxAutoRefresh",
                                   QStringLiteral("新着メッセージと新規落札を自動で確認する(&A)"));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("確認の間隔（分）"), page));
    SpinEditAutoRefreshMinutes = new QSpinBox(page);
    SpinEditAutoRefreshMinutes->setObjectName(QStringLiteral("SpinEditAutoRefreshMinutes"));
    // The spin box's range comes from MainSettings, and setValue clamps any stored value outside
    // that range.
    SpinEditAutoRefreshMinutes->setRange(MainSettings::MinRefreshMinutes, MainSettings::MaxRefreshMinutes);
    row->addWidget(SpinEditAutoRefreshMinutes);
    row->addStretch(1);
    layout->addLayout(row);
    CheckBoxAutoRefreshNotify = NewCheck(page, layout, "CheckBoxAutoRefreshNotify",
                                         QStringLiteral("新着をデスクトップに通知する(&N)"));
    auto *note = new QLabel(QStringLiteral("登録したログインIDごとに、新規落札データと、終了フラグのない取引の"
                                           "取引ナビを順にダウンロードします。ほかのダウンロードやログイン、"
                                           "送信の間は次の回を待ちます。「ダウンロード中止」で止まります。"),
                            page);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addStretch(1);
    // The interval and the notification choice are only editable while automatic checking is on.
    const auto follow = [this] {
        SpinEditAutoRefreshMinutes->setEnabled(CheckBoxAutoRefresh->isChecked());
        CheckBoxAutoRefreshNotify->setEnabled(CheckBoxAutoRefresh->isChecked());
    };
    connect(CheckBoxAutoRefresh, &QCheckBox::toggled, this, follow);
    // This is called once by hand because toggled fires only on a change, and the box starts
    // unchecked. Without this call, both controls would stay enabled until the first toggle.
    follow();
}

void TFormSetting::BuildTree()
{
    // A null parent makes a top-level item of TreeView, so TreeView must already exist. Every
    // item, including group headers, is recorded in m_nodePage.
    auto node = [this](QTreeWidgetItem *parent, const QString &text, int page) {
        auto *item = parent ? new QTreeWidgetItem(parent, {text}) : new QTreeWidgetItem(TreeView, {text});
        m_nodePage.insert(item, page);
        return item;
    };
    node(nullptr, QStringLiteral("全般"), PageWhole);
    node(nullptr, QStringLiteral("落札"), PageBid);
    node(nullptr, QStringLiteral("取引ナビ"), PageNavi);
    node(nullptr, QStringLiteral("操作"), PageOperation1);
    node(nullptr, QStringLiteral("操作2"), PageOperation2);
    node(nullptr, QStringLiteral("ログイン"), PageLogin);
    // The group nodes map to -1. QMap::value returns 0 for a missing key, which is PageWhole, so
    // storing -1 keeps these headers distinct from the 全般 page.
    QTreeWidgetItem *personal = node(nullptr, QStringLiteral("個人設定"), -1);
    node(personal, QStringLiteral("情報"), PagePersonalInfo);
    node(personal, QStringLiteral("引用"), PagePersonalInfoQuotation);
    QTreeWidgetItem *display = node(nullptr, QStringLiteral("出品者情報"), -1);
    node(display, QStringLiteral("取得"), PageDisplayInfo);
    node(nullptr, QStringLiteral("メール"), PageMail);
    node(nullptr, QStringLiteral("確認"), PageConfirmation);
    node(nullptr, QStringLiteral("色・フォント"), PageFontColor);
    node(nullptr, QStringLiteral("自動更新"), PageAutoRefresh);
}
