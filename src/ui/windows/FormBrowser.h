#pragma once
// The browser window: a modal window with an embedded browser on the profile
// the program's own requests share cookies with. In login mode (TitleText
// "ログイン", PanelLogin shown) the user logs in to the site by hand. Only web
// pages (http, https) show in it; a mail address goes to the mail program and
// any other address is refused with a line in the status bar naming it.
#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;
class QUrl;
class WebPage;

class TFormBrowser : public QDialog
{
    Q_OBJECT
public:
    explicit TFormBrowser(QWidget *parent = nullptr);
    ~TFormBrowser() override;

    // Set by the opener between creating the window and showing it.
    QString StartAddress;
    QString ExpansionAuctionId;
    QString TitleText;
    // The login the templates are expanded for, and whether placeholders
    // left unfilled in a navi template are reported in a message box.
    QString LoginId;
    bool ShowKeywordErrors = false;
    QLabel *PanelLogin = nullptr;

    // Opens the window modally on the site's login page, for a login by hand.
    static void OpenLogin(QWidget *parent, const QString &loginPageAddress);

    // The page shown (nothing when the browser engine could not be loaded).
    WebPage *page() const { return m_page.get(); }
    QAction *ActionClose = nullptr;
    QAction *ActionUndo = nullptr;
    QAction *ActionRedo = nullptr;
    QAction *ActionCut = nullptr;
    QAction *ActionCopy = nullptr;
    QAction *ActionPaste = nullptr;
    QAction *ActionAllSelect = nullptr;
    QAction *ActionToolbarBack = nullptr;
    QAction *ActionToolbarNext = nullptr;
    QMenu *MenuNaviTemplateCopy = nullptr;
    QMenu *MenuEvaluationTemplateCopy = nullptr;
    QStatusBar *StatusBar = nullptr;

    // Hands a "mailto:" address to the desktop; replaced by tests.
    std::function<bool(const QUrl &)> OpenMail;

    // Fills the two template menus (done once, at the first idle moment
    // after the window shows).
    void FillTemplateMenus();
    // Puts the expanded navi (evaluation) template of that name on the
    // clipboard as plain text.
    void CopyNaviTemplate(const QString &saveName);
    void CopyEvaluationTemplate(const QString &saveName);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    // Whether the page may go to `url` (mail addresses are handed over here).
    bool acceptAddress(const QUrl &url);

    std::unique_ptr<WebPage> m_page;
    QWidget *m_view = nullptr;
    bool m_shown = false;
    bool m_menusFilled = false;
};
