/*
 * A settings dialog whose left tree picks one page of a stacked widget on the right, while its
 * title strip and the window caption show that page's "caption" property. On first show the stored
 * settings are read once into m_asRead and copied into the widgets, along with the logins and
 * personal data. On OK, Collect lays the widget values over m_asRead and hands them, with the
 * personal fields and logins, to SettingsSave::Start. The dialog stays disabled until that save
 * answers, and done() is held back meanwhile. m_nodePage links tree nodes to page indexes, and
 * m_fonts keeps the three font records the samples show.
 */
#include "ui/windows/FormSetting.h"

#include "core/StoredColor.h"
#include "site/SettingsSave.h"
#include "storage/IniFile.h"
#include "storage/PersonalDataTable.h"
#include "storage/Settings.h"
#include "ui/ListUtils.h"
#include "ui/windows/LabelListEditor.h"
#include "ui/windows/LoginListEditor.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

// The connects below take widget pointers such as ButtonBidBackColorChenge, so those widgets must
// already exist when the page builders above have run.
TFormSetting::TFormSetting(const Context &context, QWidget *parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("FormSetting"));
    setWindowTitle(QStringLiteral("設定"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    TreeView = new QTreeWidget(this);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->header()->hide();
    TreeView->setItemsExpandable(false);
    TreeView->setRootIsDecorated(false);
    TreeView->setFixedWidth(150);

    PanelTitle = new QLabel(this);
    PanelTitle->setObjectName(QStringLiteral("PanelTitle"));
    QFont titleFont = PanelTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSize(titleFont.pointSize() + 2);
    PanelTitle->setFont(titleFont);
    PanelTitle->setFrameShape(QFrame::StyledPanel);
    PanelTitle->setMargin(6);
    PanelTitle->setAutoFillBackground(true);
    QPalette titlePalette = PanelTitle->palette();
    // The title strip is painted with the Base colour instead of the usual Window colour.
    titlePalette.setColor(QPalette::Window, titlePalette.color(QPalette::Base));
    PanelTitle->setPalette(titlePalette);

    PageControl = new QStackedWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    BuildWholePage();
    BuildBidPage();
    BuildNaviPage();
    BuildOperationPages();
    BuildLoginPage();
    BuildPersonalPages();
    BuildMailAndConfirmationPages();
    BuildFontPage();
    BuildAutoRefreshPage();
    BuildTree();

    ButtonOk = new QPushButton(QStringLiteral("OK"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    // OK is the default button and Cancel is not an auto-default, so Enter in a page presses OK.
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonCancel->setAutoDefault(false);
    // OK does not accept the dialog by itself; ButtonOkClick checks the input and closes only when
    // the asynchronous save answers.
    connect(ButtonOk, &QPushButton::clicked, this, &TFormSetting::ButtonOkClick);
    // The stripe colour of the lists: chosen, or the default again.
    PickColor = [this](const QColor &start) { return QColorDialog::getColor(start, this, QStringLiteral("背景色")); };
    connect(ButtonBidBackColorChenge, &QPushButton::clicked, this, [this] {
        // The label's text holds the stored colour number and is the dialog's start colour; a
        // cancelled dialog gives an invalid colour, which leaves the label and swatch unchanged.
        const QColor chosen = PickColor(ColorFromStored(LabelBidBackColor->text().toLongLong()));
        if (chosen.isValid())
            SetBackColor(QString::number(ColorToStored(chosen)));
    });
    connect(ButtonBidBackColorDefault, &QPushButton::clicked, this,
            [this] { SetBackColor(QString::number(Settings::DefaultStripeColor)); });
    // reject goes through the done override, so while a save runs a Cancel is only noted.
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *right = new QVBoxLayout;
    right->addWidget(PanelTitle);
    right->addWidget(PageControl, 1);
    auto *middle = new QHBoxLayout;
    middle->addWidget(TreeView);
    middle->addLayout(right, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);
    resize(780, 520);

    // Moving to a parent node sets its first child as current, which fires this signal again for
    // the child. A node missing from m_nodePage gives -1, which SelectPage ignores.
    connect(TreeView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (!item)
            return;
        // A node with children stands for its first child.
        if (item->childCount() > 0) {
            TreeView->setCurrentItem(item->child(0));
            return;
        }
        SelectPage(m_nodePage.value(item, -1), true);
    });
    // Ctrl + click in an edit selects its whole text.
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        edit->installEventFilter(this);
}

TFormSetting::~TFormSetting() = default;

// FormShow runs only on the first show, so hiding the dialog and showing it again keeps unsaved
// edits in the widgets.
void TFormSetting::showEvent(QShowEvent *event)
{
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

// Reads the settings anew on each call, with the balloon switch from the context passed to the
// reader.
void TFormSetting::FormShow()
{
    IniFile ini;
    m_asRead.Read(ini, m_context.balloonSwitch);
    const MainWindowSettings &v = m_asRead.values;
    m_listsChanged = false;

    CheckBoxWholeTaskTray->setChecked(v.TaskTray);
    CheckBoxWholeTemplatePr->setChecked(m_asRead.PrInsert);
    // A stored style outside 0 to 2 is clamped, e.g. 5 shows as index 2 and 0 or less as index 0.
    ComboBoxBidFlg->setCurrentIndex(std::clamp(v.BidFlg, 0, 2));
    EditBidFlgStr->setText(v.BidFlgString);
    CheckBoxBidDblClickFlgChange->setChecked(v.BidDblClickFlgChange);
    CheckBoxBidPriceComma->setChecked(v.BidDPriceComma);
    // findText gives -1 for text not in the list, which leaves the combo with no selection, and
    // Collect then stores an empty string.
    ComboBoxBidListCopy->setCurrentIndex(ComboBoxBidListCopy->findText(v.BidListCopy));
    SetBackColor(m_asRead.BidBackColor);
    // Both rules read the widgets' state, so they run after the checkbox and combo have been set.
    ApplyFlagRule();
    ApplyPrRule();

    CheckBoxNaviKeywordErrorMsg->setChecked(v.NaviKeywordErrorMsg);
    CheckBoxNaviFontSizeIndividualPreservation->setChecked(v.NaviFontSizeIndividualPreservation);
    CheckBoxNaviMessageShowUnsealing->setChecked(v.NaviMessageShowUnsealing);
    CheckBoxNaviCopyNumberCommaHalf->setChecked(v.NaviCopyNumberCommaHalf);
    CheckBoxNaviCopyNumberCommaDelete->setChecked(v.NaviCopyNumberCommaDelete);
    CheckBoxNaviDblClickEmNumberComma->setChecked(v.NaviDblClickEmNumberComma);

    ComboBoxOperationBidListDblClick->setCurrentIndex(v.OperationBidListDblClick);
    ComboBoxOperationBidListEnter->setCurrentIndex(v.OperationBidListEnter);
    ComboBoxOperationNaviListDblClick->setCurrentIndex(v.OperationNaviListDblClick);
    ComboBoxOperationNaviListEnter->setCurrentIndex(v.OperationNaviListEnter);
    ComboBoxOperationStatusBarClick->setCurrentIndex(v.OperationStatusBarClick);
    ComboBoxOperationNaviTemplateTree->setCurrentIndex(v.OperationNaviTemplateTree);
    ComboBoxOperationEvaluationTemplateTree->setCurrentIndex(v.OperationEvaluationTemplateTree);

    // A failing login load shows an error box, but the form still fills, and LoginList shows
    // whatever m_logins holds.
    try {
        m_logins.Load(m_context.knownPasswords);
    } catch (const std::exception &e) {
        ShowMessage(QStringLiteral("エラー"), QString::fromUtf8(e.what()), 3);
    }
    LoginList->Show(m_context.keyringAnswers);
    CheckBoxLoginAutoLogin->setChecked(m_asRead.LoginAutoLogin);
    CheckBoxLoginRegistBidDownloadNow->setChecked(m_asRead.LoginRegistBidDownloadNow);
    CSpinEditLoginRegistBidDownloadNowLimit->setValue(m_asRead.LoginRegistBidDownloadNowLimit);
    CheckBoxLoginTaskTrayShowBalloon->setEnabled(m_context.balloonSupported);
    CheckBoxLoginTaskTrayShowBalloon->setChecked(v.LoginTaskTrayShowBalloon);
    // The time is stored in milliseconds and edited in seconds: 5000 shows as 5, and 5500 also
    // shows as 5 and is saved back as 5000 by Collect.
    CSpinEditLoginTaskTrayShowMessageTime->setValue(v.LoginTaskTrayShowMessageTime / 1000);

    try {
        const PersonalDataTable::PersonalData me = PersonalDataTable::Read();
        EditPersonalNamePhonetic->setText(me.namePhonetic);
        EditPersonalName->setText(me.name);
        EditPersonalPost->setText(me.post);
        EditPersonalAddress1->setText(me.address1);
        EditPersonalTel->setText(me.tel);
        EditPersonalMail->setText(me.mail);
    } catch (const std::exception &e) {
        ShowMessage(QStringLiteral("エラー"), QString::fromUtf8(e.what()), 3);
    }

    // This order must match QuotationLists and the same array in Collect; the fifth list is mail.
    const QStringList *quotation[5] = {&v.NameItems, &v.PostItems, &v.AddressItems, &v.TelItems, &v.MailItems};
    for (int i = 0; i < 5; ++i)
        QuotationLists[i]->SetItems(*quotation[i]);
    DisplayInfoLists[0]->SetItems(v.DisplayNameItems);
    DisplayInfoLists[1]->SetItems(v.DisplayMailItems);
    // Reset again after the list editors are filled, so the loaded lists count as unchanged when
    // OK is pressed.
    m_listsChanged = false;

    CheckBoxMailEncloses->setChecked(v.MailEncloses);
    // The seven flags map by position to CheckBoxConfirmation, and Collect writes them back in the
    // same order.
    const bool confirmations[7] = {v.ConfirmationBidDownload,           v.ConfirmationNaviDownload,
                                   v.ConfirmationNaviTransmission,      v.ConfirmationNaviUnsealing,
                                   v.ConfirmationNaviOpen,              v.ConfirmationEvaluationTransmission,
                                   v.ConfirmationBidListIconChange};
    for (int i = 0; i < 7; ++i)
        CheckBoxConfirmation[i]->setChecked(confirmations[i]);
    // Indexes 0 to 2 are the bid list, navi list and navi memo fonts, kept in m_fonts in the same
    // slots.
    SetFontSample(0, v.ListViewBidFont);
    SetFontSample(1, v.ListViewNaviFont);
    SetFontSample(2, v.MemoNaviFont);
    CheckBoxAutoRefresh->setChecked(v.AutoRefresh);
    SpinEditAutoRefreshMinutes->setValue(v.AutoRefreshMinutes);
    CheckBoxAutoRefreshNotify->setChecked(v.AutoRefreshNotify);

    TreeView->expandAll();
    // The first page is the personal data; the caption stays "設定" until a
    // node is chosen.
    SelectPage(PagePersonalInfo, false);
}

// Out-of-range pages are ignored. The strip text comes from the page widget's "caption" property.
void TFormSetting::ShowPage(int page)
{
    if (page < 0 || page >= m_pages.size())
        return;
    PageControl->setCurrentIndex(page);
    PanelTitle->setText(m_pages.at(page)->property("caption").toString());
}

// Moves the tree onto the node(s) of the page with signals blocked, so currentItemChanged does not
// call back in. If several nodes map to one page, the last one visited stays current.
void TFormSetting::SelectPage(int page, bool caption)
{
    if (page < 0 || page >= m_pages.size())
        return;
    for (auto it = m_nodePage.cbegin(); it != m_nodePage.cend(); ++it) {
        if (it.value() == page && TreeView->currentItem() != it.key()) {
            const QSignalBlocker quiet(TreeView);
            TreeView->setCurrentItem(it.key());
        }
    }
    ShowPage(page);
    if (caption)
        setWindowTitle(QStringLiteral("設定　【") + m_pages.at(page)->property("caption").toString() + QStringLiteral("】"));
}

void TFormSetting::ApplyFlagRule()
{
    // The own mark is typed only for the style "指定文字".
    EditBidFlgStr->setEnabled(ComboBoxBidFlg->currentIndex() == 0);
}

void TFormSetting::ApplyPrRule()
{
    // The stripe colour only counts while the PR line is inserted.
    const bool visible = CheckBoxWholeTemplatePr->isChecked();
    ButtonBidBackColorChenge->setVisible(visible);
    ShapeBidBackColor->setVisible(visible);
    ButtonBidBackColorDefault->setVisible(visible);
}

// Unparsable text falls back to the default stripe colour: " 255 " is trimmed to 255, while "abc"
// or an empty string gives Settings::DefaultStripeColor. The label keeps the number, which Collect
// saves as BidBackColor.
void TFormSetting::SetBackColor(const QString &number)
{
    bool ok = false;
    const qint64 value = number.trimmed().toLongLong(&ok);
    const qint64 color = ok ? value : Settings::DefaultStripeColor;
    LabelBidBackColor->setText(QString::number(color));
    QPalette pal = ShapeBidBackColor->palette();
    pal.setColor(QPalette::Window, ColorFromStored(color));
    ShapeBidBackColor->setPalette(pal);
}

void TFormSetting::SetFontSample(int index, const FontRecord &font)
{
    m_fonts[index] = font;
    // The first two samples use the record's size; the third passes 0 instead.
    FontSamples[index]->setFont(RecordFont(font, index < 2 ? font.size : 0));
    QPalette pal = FontSamples[index]->palette();
    pal.setColor(QPalette::WindowText, ColorFromStored(font.color));
    FontSamples[index]->setPalette(pal);
}

// Only the family, the four style flags and, for the first two fonts, a positive point size are
// taken from the dialog. The colour and any other record fields stay as they were. Cancel changes
// nothing.
void TFormSetting::ChooseFont(int index)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, RecordFont(m_fonts[index], index < 2 ? m_fonts[index].size : 0), this, QStringLiteral("フォント"));
    if (!ok)
        return;
    FontRecord font = m_fonts[index];
    font.face = chosen.family();
    if (index < 2 && chosen.pointSize() > 0)
        font.size = chosen.pointSize();
    font.bold = chosen.bold();
    font.italic = chosen.italic();
    font.underline = chosen.underline();
    font.strikeOut = chosen.strikeOut();
    SetFontSample(index, font);
}

// Only the colour field changes; a cancelled dialog gives an invalid colour and returns early.
void TFormSetting::ChooseFontColor(int index)
{
    const QColor chosen = QColorDialog::getColor(ColorFromStored(m_fonts[index].color), this, QStringLiteral("文字色"));
    if (!chosen.isValid())
        return;
    FontRecord font = m_fonts[index];
    font.color = ColorToStored(chosen);
    SetFontSample(index, font);
}

// Keeps a single box: an open one is closed first. The new one opens without blocking, deletes
// itself when closed, and takes icon as a QMessageBox::Icon value.
void TFormSetting::ShowMessage(const QString &caption, const QString &text, int icon)
{
    if (m_message)
        m_message->close();
    auto *box = new QMessageBox(QMessageBox::Icon(icon), caption, text, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("SettingMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_message = box;
    box->open();
}

// Starts from the values as read, so fields with no widget here keep what was read.
SettingOptions TFormSetting::Collect() const
{
    SettingOptions o = m_asRead;
    MainWindowSettings &v = o.values;
    v.TaskTray = CheckBoxWholeTaskTray->isChecked();
    o.PrInsert = CheckBoxWholeTemplatePr->isChecked();
    v.BidFlg = ComboBoxBidFlg->currentIndex();
    v.BidFlgString = EditBidFlgStr->text();
    v.BidDblClickFlgChange = CheckBoxBidDblClickFlgChange->isChecked();
    v.BidDPriceComma = CheckBoxBidPriceComma->isChecked();
    v.BidListCopy = ComboBoxBidListCopy->currentText();
    o.BidBackColor = LabelBidBackColor->text();
    v.NaviKeywordErrorMsg = CheckBoxNaviKeywordErrorMsg->isChecked();
    v.NaviFontSizeIndividualPreservation = CheckBoxNaviFontSizeIndividualPreservation->isChecked();
    v.NaviMessageShowUnsealing = CheckBoxNaviMessageShowUnsealing->isChecked();
    v.NaviCopyNumberCommaHalf = CheckBoxNaviCopyNumberCommaHalf->isChecked();
    v.NaviCopyNumberCommaDelete = CheckBoxNaviCopyNumberCommaDelete->isChecked();
    v.NaviDblClickEmNumberComma = CheckBoxNaviDblClickEmNumberComma->isChecked();
    v.OperationBidListDblClick = ComboBoxOperationBidListDblClick->currentIndex();
    v.OperationBidListEnter = ComboBoxOperationBidListEnter->currentIndex();
    v.OperationNaviListDblClick = ComboBoxOperationNaviListDblClick->currentIndex();
    v.OperationNaviListEnter = ComboBoxOperationNaviListEnter->currentIndex();
    v.OperationStatusBarClick = ComboBoxOperationStatusBarClick->currentIndex();
    v.OperationNaviTemplateTree = ComboBoxOperationNaviTemplateTree->currentIndex();
    v.OperationEvaluationTemplateTree = ComboBoxOperationEvaluationTemplateTree->currentIndex();
    o.LoginAutoLogin = CheckBoxLoginAutoLogin->isChecked();
    o.LoginRegistBidDownloadNow = CheckBoxLoginRegistBidDownloadNow->isChecked();
    o.LoginRegistBidDownloadNowLimit = CSpinEditLoginRegistBidDownloadNowLimit->value();
    v.LoginTaskTrayShowBalloon = CheckBoxLoginTaskTrayShowBalloon->isChecked();
    // Seconds back to milliseconds, e.g. 5 becomes 5000.
    v.LoginTaskTrayShowMessageTime = CSpinEditLoginTaskTrayShowMessageTime->value() * 1000;
    QStringList *quotation[5] = {&v.NameItems, &v.PostItems, &v.AddressItems, &v.TelItems, &v.MailItems};
    for (int i = 0; i < 5; ++i)
        *quotation[i] = QuotationLists[i]->Items();
    v.DisplayNameItems = DisplayInfoLists[0]->Items();
    v.DisplayMailItems = DisplayInfoLists[1]->Items();
    v.MailEncloses = CheckBoxMailEncloses->isChecked();
    bool *confirmations[7] = {&v.ConfirmationBidDownload,      &v.ConfirmationNaviDownload,
                              &v.ConfirmationNaviTransmission, &v.ConfirmationNaviUnsealing,
                              &v.ConfirmationNaviOpen,         &v.ConfirmationEvaluationTransmission,
                              &v.ConfirmationBidListIconChange};
    for (int i = 0; i < 7; ++i)
        *confirmations[i] = CheckBoxConfirmation[i]->isChecked();
    v.ListViewBidFont = m_fonts[0];
    v.ListViewNaviFont = m_fonts[1];
    v.MemoNaviFont = m_fonts[2];
    v.AutoRefresh = CheckBoxAutoRefresh->isChecked();
    v.AutoRefreshMinutes = SpinEditAutoRefreshMinutes->value();
    v.AutoRefreshNotify = CheckBoxAutoRefreshNotify->isChecked();
    return o;
}

void TFormSetting::ButtonOkClick()
{
    // The mark style needs its text; the bid page is shown and focused before the box, so the user
    // lands on the field.
    if (ComboBoxBidFlg->currentIndex() == 0 && EditBidFlgStr->text().isEmpty()) {
        SelectPage(PageBid, true);
        EditBidFlgStr->setFocus();
        ShowMessage(QStringLiteral("エラー"), QStringLiteral("フラグ指定文字を入力してください"), 3);
        return;
    }

    SettingsSave::Input input;
    input.options = Collect();
    input.asRead = &m_asRead;
    input.listsChanged = m_listsChanged;
    input.personal = {EditPersonalName->text(), EditPersonalNamePhonetic->text(), EditPersonalPost->text(),
                      EditPersonalAddress1->text(), EditPersonalTel->text(), EditPersonalMail->text()};
    input.logins = &m_logins;
    // FieldWithLineBreak gives the caption of the first personal field holding a line break, or an
    // empty string when there is none.
    const QString broken = PersonalDataTable::FieldWithLineBreak(input.personal);
    if (!broken.isEmpty()) {
        SelectPage(PagePersonalInfo, true);
        ShowMessage(QStringLiteral("エラー"),
                    QStringLiteral("個人設定の「%1」に改行が含まれています。改行を取り除いてください。").arg(broken), 3);
        return;
    }

    // No input until the outcome; the keyring answers in the background.
    m_saving = true;
    // Cleared here so only close requests made during this save count.
    m_closeAsked = false;
    setEnabled(false);
    // The title without the saving note, restored in the callback.
    const QString title = windowTitle();
    setWindowTitle(title + QStringLiteral("　（保存しています…）"));
    // On failure, notSaved is always emitted. If a close was asked meanwhile, the dialog closes as
    // rejected with no box; otherwise the box shows the message and the dialog stays open. On
    // success, the result message is kept in m_saveNote, saved is emitted, and the dialog is
    // accepted.
    SettingsSave::Start(input, this, [this, title](const SettingsSave::Result &result) {
        m_saving = false;
        setEnabled(true);
        setWindowTitle(title);
        if (!result.ok) {
            emit notSaved(result.message);
            if (m_closeAsked)
                QDialog::done(QDialog::Rejected);
            else
                ShowMessage(QStringLiteral("エラー"), result.message, 3);
            return;
        }
        m_saveNote = result.message;
        emit saved();
        QDialog::done(QDialog::Accepted);
    });
}

// Any done call while a save runs, e.g. from reject, is only recorded in m_closeAsked; the save
// callback acts on it.
void TFormSetting::done(int result)
{
    if (m_saving) {
        m_closeAsked = true;
        return;
    }
    QDialog::done(result);
}

// The release is never consumed: the edit still gets it after selectAll, and other events pass
// through to the base filter.
bool TFormSetting::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton && (me->modifiers() & Qt::ControlModifier)) {
            if (auto *edit = qobject_cast<QLineEdit *>(watched))
                edit->selectAll();
        }
    }
    return QDialog::eventFilter(watched, event);
}
