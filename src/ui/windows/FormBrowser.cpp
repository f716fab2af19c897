/*
 * Builds a modal browser dialog around an optional web page, with edit and history actions
 * forwarded to the page, a status bar for refused addresses, and two menus that copy expanded
 * templates to the clipboard. Every address the page wants to open passes through acceptAddress,
 * which classifies it with BrowserAddressUse and then shows it, hands it to OpenMail, or refuses
 * it. On its first show, the window restores its placement, loads StartAddress if it is accepted,
 * and titles itself. One event-loop turn later it fills the template menus from the database. done
 * saves the placement whenever the dialog ends.
 */
#include "ui/windows/FormBrowser.h"

#include "core/BrowserAddress.h"
#include "core/Constants.h"
#include "site/WebEngine.h"
#include "storage/Database.h"
#include "storage/EvaluationTemplateTable.h"
#include "storage/NaviTemplateTable.h"
#include "templates/TemplateExpansion.h"
#include "ui/WindowPlacement.h"
#include "ui/windows/BrowserView.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMessageBox>
#include <QTimer>

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

TFormBrowser::TFormBrowser(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("ブラウザ"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *menuBar = new QMenuBar(this);
    layout->setMenuBar(menuBar);

    ActionClose = new QAction(QStringLiteral("閉じる(&C)"), this);
    ActionClose->setShortcut(QKeySequence(Qt::Key_Escape));
    // QDialog::reject ends in done(), so Escape also saves the window placement.
    connect(ActionClose, &QAction::triggered, this, &QDialog::reject);
    ActionUndo = new QAction(QStringLiteral("元に戻す(&U)"), this);
    ActionUndo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    ActionRedo = new QAction(QStringLiteral("やり直し"), this);
    ActionRedo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Y")));
    ActionCut = new QAction(QStringLiteral("切り取り(&X)"), this);
    ActionCut->setShortcut(QKeySequence(QStringLiteral("Ctrl+X")));
    ActionCopy = new QAction(QStringLiteral("コピー(&C)"), this);
    ActionCopy->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    ActionPaste = new QAction(QStringLiteral("貼り付け(&P)"), this);
    ActionPaste->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
    ActionAllSelect = new QAction(QStringLiteral("すべて選択(&A)"), this);
    ActionAllSelect->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    ActionToolbarBack = new QAction(QStringLiteral("戻る(&B)"), this);
    ActionToolbarBack->setToolTip(QStringLiteral("戻る"));
    ActionToolbarNext = new QAction(QStringLiteral("進む(&N)"), this);
    ActionToolbarNext->setToolTip(QStringLiteral("進む"));
    // Redo appears in no menu or toolbar; adding it to the dialog keeps its Ctrl+Y shortcut live.
    addAction(ActionRedo);

    QMenu *file = menuBar->addMenu(QStringLiteral("ファイル(&F)"));
    file->addAction(ActionClose);
    QMenu *edit = menuBar->addMenu(QStringLiteral("編集(&E)"));
    edit->addAction(ActionUndo);
    edit->addSeparator();
    edit->addAction(ActionCut);
    edit->addAction(ActionCopy);
    edit->addAction(ActionPaste);
    edit->addAction(ActionAllSelect);
    MenuNaviTemplateCopy = menuBar->addMenu(QStringLiteral("ナビテンプレートコピー(&N)"));
    MenuEvaluationTemplateCopy = menuBar->addMenu(QStringLiteral("評価テンプレートコピー(&R)"));

    auto *toolBar = new QToolBar(this);
    toolBar->addAction(ActionToolbarBack);
    toolBar->addAction(ActionToolbarNext);
    layout->addWidget(toolBar);

    PanelLogin = new QLabel(QStringLiteral("ログイン後にウィンドウを閉じてください"), this);
    PanelLogin->setObjectName(QStringLiteral("PanelLogin"));
    PanelLogin->setAlignment(Qt::AlignCenter);
    PanelLogin->setMinimumHeight(24);
    PanelLogin->setFrameShape(QFrame::StyledPanel);
    PanelLogin->hide();
    layout->addWidget(PanelLogin);

    // Links and scripts open no further windows: what would open in a new
    // window opens here. Without the browser engine the window says why.
    m_page = WebEngine::CreatePage(WebPage::Kind::Browsing);
    // With no page there is no address hook, and the action lambdas below check m_page again each
    // time they fire.
    if (m_page)
        m_page->AcceptAddress = [this](const QUrl &url) { return acceptAddress(url); };
    OpenMail = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    m_view = BrowserView(m_page.get(), this);
    layout->addWidget(m_view, 1);
    StatusBar = new QStatusBar(this);
    layout->addWidget(StatusBar);

    const std::pair<QAction *, WebPage::Action> pageActions[] = {
        {ActionToolbarBack, WebPage::Action::Back}, {ActionToolbarNext, WebPage::Action::Forward},
        {ActionUndo, WebPage::Action::Undo},        {ActionRedo, WebPage::Action::Redo},
        {ActionCut, WebPage::Action::Cut},          {ActionCopy, WebPage::Action::Copy},
        {ActionPaste, WebPage::Action::Paste},      {ActionAllSelect, WebPage::Action::SelectAll}};
    for (const auto &[action, pageAction] : pageActions) {
        // The structured binding is copied by init-capture because C++17 lambdas cannot capture a
        // binding directly.
        connect(action, &QAction::triggered, this, [this, pageAction = pageAction] {
            if (m_page)
                m_page->Trigger(pageAction);
        });
    }
}

TFormBrowser::~TFormBrowser() = default;

void TFormBrowser::OpenLogin(QWidget *parent, const QString &loginPageAddress)
{
    // The window lives on the stack, exec blocks until it closes, and it is destroyed on return.
    TFormBrowser w(parent);
    w.StartAddress = loginPageAddress;
    // Templates copied from the login window expand with an empty auction ID.
    w.ExpansionAuctionId.clear();
    w.TitleText = QStringLiteral("ログイン");
    w.PanelLogin->show();
    w.exec();
}

bool TFormBrowser::acceptAddress(const QUrl &url)
{
    switch (BrowserAddressUse(url)) {
    // Clearing the message removes any earlier refusal once a page is allowed.
    case AddressUse::Show:
        StatusBar->clearMessage();
        return true;
    case AddressUse::Mail:
        if (OpenMail)
            OpenMail(url);
        // Returning false keeps the current page; the address only goes to the mail handler.
        return false;
    case AddressUse::Refuse:
        break;
    }
    StatusBar->showMessage(RefusedAddressText(url));
    return false;
}

void TFormBrowser::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Placement, start load and title are done once; a later show skips them.
    if (m_shown)
        return;
    m_shown = true;
    RestoreWindowPlacement(this, QString::fromLatin1(Tessaly::SectionBrowserWindow));
    // The list's address is checked before it is loaded: the engine runs a
    // script address in the page without asking.
    const QUrl start(StartAddress);
    // An empty address or a missing engine loads nothing. A refused start only leaves its status
    // message, and a mailto start opens mail without loading.
    if (!StartAddress.isEmpty() && m_page && acceptAddress(start))
        m_page->Load(start);
    setWindowTitle(QStringLiteral("ブラウザ：") + TitleText);
    // The database read waits until the show event has returned, so the window appears before the
    // menus are filled.
    QTimer::singleShot(0, this, [this] {
        FillTemplateMenus();
        m_view->setFocus();
    });
}

void TFormBrowser::FillTemplateMenus()
{
    if (m_menusFilled)
        return;
    // The flag is set before reading, so a database error leaves both menus empty for good and is
    // not retried.
    m_menusFilled = true;
    QVector<NaviTemplateRow> navi;
    QStringList evaluation;
    try {
        navi = NaviTemplateTable().AllRows();
        evaluation = EvaluationTemplateTable().Names();
    } catch (const Db::DatabaseError &) {
        return;   // no menus without the database
    }
    // Stable sorting keeps the table's own order among rows with equal sortNumber.
    std::stable_sort(navi.begin(), navi.end(), [](const NaviTemplateRow &a, const NaviTemplateRow &b) {
        return a.sortNumber < b.sortNumber;
    });
    for (const NaviTemplateRow &row : navi) {
        // Folder rows are skipped, so the menu is a flat list of templates.
        if (row.folder)
            continue;
        QAction *item = MenuNaviTemplateCopy->addAction(row.saveName);
        item->setToolTip(row.saveName);
        // Only the name is captured. The row is looked up again on click, so a template deleted
        // since the fill copies nothing.
        connect(item, &QAction::triggered, this, [this, name = row.saveName] { CopyNaviTemplate(name); });
    }
    for (const QString &name : evaluation) {
        QAction *item = MenuEvaluationTemplateCopy->addAction(name);
        item->setToolTip(name);
        connect(item, &QAction::triggered, this, [this, name] { CopyEvaluationTemplate(name); });
    }
}

void TFormBrowser::CopyNaviTemplate(const QString &saveName)
{
    NaviTemplateRow row;
    if (!NaviTemplateTable().FindByName(saveName, &row))
        return;
    // Placeholders are filled with the auction ID and login set by the opener.
    const ExpandedText expanded = ExpandTemplateText(row.message, ExpansionAuctionId, LoginId);
    if (expanded.error && ShowKeywordErrors)
        QMessageBox::critical(this, QStringLiteral("キーワード変換エラー"), expanded.ErrorText());
    // The text goes out as filled, also after an error.
    QApplication::clipboard()->setText(expanded.text);
}

void TFormBrowser::CopyEvaluationTemplate(const QString &saveName)
{
    EvaluationTemplateRow row;
    if (!EvaluationTemplateTable().Find(saveName, &row))
        return;
    // Expansion errors are not reported here; the filled text is copied as is.
    QApplication::clipboard()->setText(ExpandTemplateText(row.message, ExpansionAuctionId, LoginId).text);
}

void TFormBrowser::done(int result)
{
    // Saving in done() covers every way out: Escape, the close button (which rejects), and accept.
    SaveWindowPlacement(this, QString::fromLatin1(Tessaly::SectionBrowserWindow),
                        Settings::PlacementMode::StateFirst);
    QDialog::done(result);
}
