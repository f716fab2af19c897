#pragma once
// The settings dialog ("設定"): the general options of setting.ini, the
// registered login IDs, the user's own personal data, the label lists and the
// fonts. A tree on the left chooses the page. OK saves everything at once
// (SettingsSave) and tells the main window to apply it; Cancel keeps nothing.
#include <QColor>
#include <QDialog>
#include <QMessageBox>
#include <QMap>
#include <QPointer>

#include <functional>

#include "site/LoginRegistration.h"
#include "storage/SettingOptions.h"

class LabelListEditor;
class LoginListEditor;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

class TFormSetting : public QDialog
{
    Q_OBJECT
public:
    // What the dialog needs of the main window.
    struct Context
    {
        bool balloonSupported = false;   // the tray can show balloons
        bool balloonSwitch = false;      // the window's current balloon setting
        QMap<QString, QString> knownPasswords;   // the registered logins' passwords it holds
        bool keyringAnswers = true;      // a keyring keeps the passwords
    };

    enum Page
    {
        PageWhole,
        PageBid,
        PageNavi,
        PageOperation1,
        PageOperation2,
        PageLogin,
        PagePersonalInfo,
        PagePersonalInfoQuotation,
        PageDisplayInfo,
        PageMail,
        PageConfirmation,
        PageFontColor,
        PageAutoRefresh,
        PageCount
    };

    TFormSetting(const Context &context, QWidget *parent = nullptr);
    ~TFormSetting() override;

    // ---- frame ----------------------------------------------------------------------
    QTreeWidget *TreeView = nullptr;
    QLabel *PanelTitle = nullptr;
    QStackedWidget *PageControl = nullptr;
    QPushButton *ButtonOk = nullptr;
    QPushButton *ButtonCancel = nullptr;

    // ---- 全般 ------------------------------------------------------------------------
    QCheckBox *CheckBoxWholeTaskTray = nullptr;
    QCheckBox *CheckBoxWholeTemplatePr = nullptr;
    // ---- 落札 ------------------------------------------------------------------------
    QComboBox *ComboBoxBidFlg = nullptr;
    QLineEdit *EditBidFlgStr = nullptr;
    QCheckBox *CheckBoxBidDblClickFlgChange = nullptr;
    QCheckBox *CheckBoxBidPriceComma = nullptr;
    QComboBox *ComboBoxBidListCopy = nullptr;
    QPushButton *ButtonBidBackColorChenge = nullptr;
    QFrame *ShapeBidBackColor = nullptr;
    QPushButton *ButtonBidBackColorDefault = nullptr;
    QLabel *LabelBidBackColor = nullptr;   // hidden: the colour number as text
    // ---- 取引ナビ ------------------------------------------------------------------
    QCheckBox *CheckBoxNaviKeywordErrorMsg = nullptr;
    QCheckBox *CheckBoxNaviFontSizeIndividualPreservation = nullptr;
    QCheckBox *CheckBoxNaviMessageShowUnsealing = nullptr;
    QCheckBox *CheckBoxNaviCopyNumberCommaHalf = nullptr;
    QCheckBox *CheckBoxNaviCopyNumberCommaDelete = nullptr;
    QCheckBox *CheckBoxNaviDblClickEmNumberComma = nullptr;
    // ---- 操作, 操作2 ---------------------------------------------------------------
    QComboBox *ComboBoxOperationBidListDblClick = nullptr;
    QComboBox *ComboBoxOperationBidListEnter = nullptr;
    QComboBox *ComboBoxOperationNaviListDblClick = nullptr;
    QComboBox *ComboBoxOperationNaviListEnter = nullptr;
    QComboBox *ComboBoxOperationStatusBarClick = nullptr;
    QComboBox *ComboBoxOperationNaviTemplateTree = nullptr;
    QComboBox *ComboBoxOperationEvaluationTemplateTree = nullptr;
    // ---- ログイン --------------------------------------------------------------------
    LoginListEditor *LoginList = nullptr;
    QCheckBox *CheckBoxLoginAutoLogin = nullptr;
    QCheckBox *CheckBoxLoginRegistBidDownloadNow = nullptr;
    QSpinBox *CSpinEditLoginRegistBidDownloadNowLimit = nullptr;
    QCheckBox *CheckBoxLoginTaskTrayShowBalloon = nullptr;
    QSpinBox *CSpinEditLoginTaskTrayShowMessageTime = nullptr;
    // ---- 個人設定 --------------------------------------------------------------------
    QLineEdit *EditPersonalNamePhonetic = nullptr;
    QLineEdit *EditPersonalName = nullptr;
    QLineEdit *EditPersonalPost = nullptr;
    QLineEdit *EditPersonalAddress1 = nullptr;
    QLineEdit *EditPersonalTel = nullptr;
    QLineEdit *EditPersonalMail = nullptr;
    // The five quotation lists (名前, 郵便番号, 住所, 電話番号, メールアドレス)
    // and the two seller-information lists (氏名, メール).
    LabelListEditor *QuotationLists[5] = {};
    LabelListEditor *DisplayInfoLists[2] = {};
    // ---- メール, 確認 ----------------------------------------------------------------
    QCheckBox *CheckBoxMailEncloses = nullptr;
    QCheckBox *CheckBoxConfirmation[7] = {};
    // ---- 色・フォント ----------------------------------------------------------------
    QLabel *FontSamples[3] = {};   // won list, navi list, navi body
    QPushButton *ButtonFontDefault = nullptr;
    // ---- 自動更新 --------------------------------------------------------------------
    QCheckBox *CheckBoxAutoRefresh = nullptr;
    QSpinBox *SpinEditAutoRefreshMinutes = nullptr;
    QCheckBox *CheckBoxAutoRefreshNotify = nullptr;

    // Shows a page (the title panel names it).
    void ShowPage(int page);
    // Chooses a page's tree node and shows the page; `caption`: the window's
    // caption names the page too.
    void SelectPage(int page, bool caption);
    // OK: checks and starts saving everything. The dialog takes no input
    // until the outcome: saved, it closes; refused, it stays open (the message
    // box says why). A close asked for meanwhile (キャンセル, Esc, the window's
    // close button) waits for the outcome and then closes.
    void ButtonOkClick();
    // OK is being carried out.
    bool Saving() const { return m_saving; }
    void done(int result) override;

    // After OK: whether the registered logins changed, and their passwords.
    bool LoginsChanged() const { return m_logins.Changed(); }
    QMap<QString, QString> Passwords() const { return m_logins.Passwords(); }
    // A note for the user after a save that went through (for example that the
    // passwords are kept for this run only); empty when there is none.
    QString SaveNote() const { return m_saveNote; }
    // The message box shown last (refusals, errors), while it is open.
    QMessageBox *Message() const { return m_message; }
    // "背景色変更": the colour dialog, from the shown colour; an invalid colour
    // when the user cancels. Replaced by tests.
    std::function<QColor(const QColor &start)> PickColor;

signals:
    // Everything was saved; the window applies it now.
    void saved();
    // Nothing was saved (the keyring, the database and setting.ini are as
    // they were); `message` says why.
    void notSaved(const QString &message);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Pages (FormSettingPages.cpp).
    QWidget *NewPage(int page, const char *name, const QString &caption);
    void BuildWholePage();
    void BuildBidPage();
    void BuildNaviPage();
    void BuildOperationPages();
    void BuildLoginPage();
    void BuildPersonalPages();
    void BuildMailAndConfirmationPages();
    void BuildFontPage();
    void BuildAutoRefreshPage();
    void BuildTree();

    void FormShow();
    void ApplyFlagRule();
    void ApplyPrRule();
    void SetBackColor(const QString &number);
    void SetFontSample(int index, const FontRecord &font);
    void ChooseFont(int index);
    void ChooseFontColor(int index);
    void ShowMessage(const QString &caption, const QString &text, int icon);
    SettingOptions Collect() const;

    Context m_context;
    SettingOptions m_asRead;
    LoginRegistration m_logins;
    FontRecord m_fonts[3];
    QList<QWidget *> m_pages;
    QMap<QTreeWidgetItem *, int> m_nodePage;
    QPointer<QMessageBox> m_message;
    QString m_saveNote;
    bool m_shown = false;
    bool m_listsChanged = false;
    bool m_saving = false;
    bool m_closeAsked = false;
};
