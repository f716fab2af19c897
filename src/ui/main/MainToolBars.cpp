/*
 * Builds the four bands above the lists and gives the shared commands their theme icons, all from
 * a MainActions that must already be complete. Band IDs follow creation order, and
 * ApplyCoolBarLayout and SaveCoolBarLayout use them as key suffixes to restore and store each
 * band's position and row break under section Main. The login bar turns the login button and Enter
 * in either login field into one loginRequested signal. Each flag button stays a thin proxy for
 * one flag action: it mirrors the action's enabled state and triggers it on click.
 */
#include "ui/main/MainToolBars.h"

#include "core/Constants.h"
#include "core/ThemeIcon.h"
#include "storage/IniFile.h"
#include "ui/main/MainActions.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

// The section holding every band key, CoolBarIndexN, CoolBarBreakN and CoolBarWidthN, where N
// comes from kBandIds.
const QString kMain = QString::fromLatin1(Tessaly::SectionMain);
// One key suffix per band, indexed by band ID, the position in CoolBarBands; the four entries
// match the four bars makeBar creates, and each further band needs a further suffix here.
const char *const kBandIds[] = {"0", "1", "2", "3"};

// Commands and the freedesktop icon names of their pictures: the tool-bar
// commands, then commands met in menus only.
struct CommandIcon
{
    // A pointer to member, so the table can name fields before any MainActions exists; the
    // constructor applies it to the given object with a.*action.
    QAction *MainActions::*action;
    const char *name;
};

// Some icon names serve several commands, such as go-down for both the download and the find-next
// command. The icon is set on the action, so every menu and bar that holds it shows the same
// picture.
const CommandIcon kCommandIcons[] = {
    {&MainActions::ActionBidDownloadNow, "view-refresh"},
    {&MainActions::ActionBidDownload, "go-down"},
    {&MainActions::ActionBidDetailedDownload, "document-properties"},
    {&MainActions::ActionNaviDownloadSelect, "mail-send-receive"},
    {&MainActions::ActionNaviDownloadShow, "mail-reply-all"},
    {&MainActions::ActionFindListView, "edit-find"},
    {&MainActions::ActionShowDisplayInfo, "x-office-address-book"},
    {&MainActions::ActionShowMemoWrite, "accessories-text-editor"},
    {&MainActions::ActionShowBidNaviPanel, "mail-unread"},
    {&MainActions::ActionShowSelectDisplayIdAuctionList, "system-users"},
    {&MainActions::ActionShowSelectAuctionIdNaviList, "x-office-spreadsheet"},
    {&MainActions::ActionShowSetting, "preferences-system"},
    {&MainActions::ActionShowIconRegist, "image-x-generic"},
    {&MainActions::ActionShowNaviTemplate, "text-x-generic-template"},
    {&MainActions::ActionShowEvaluationTemplate, "x-office-document-template"},
    {&MainActions::ActionNaviMake, "mail-message-new"},
    {&MainActions::ActionEvaluationMake, "emblem-favorite"},
    {&MainActions::ActionTabAdd, "tab-new"},
    {&MainActions::ActionTabReName, "edit-rename"},
    {&MainActions::ActionTabDelete, "edit-delete"},

    {&MainActions::ActionFindListViewNext, "go-down"},
    {&MainActions::ActionFindListViewPrevious, "go-up"},
    {&MainActions::ActionFindNavi, "edit-find"},
    {&MainActions::ActionAllSelect, "edit-select-all"},
    {&MainActions::ActionCopyBidList, "edit-copy"},
    {&MainActions::ActionShowBrowser, "web-browser"},
    {&MainActions::ActionCsvExportBidList, "document-save-as"},
    {&MainActions::ActionCsvExportNaviList, "document-save-as"},
    {&MainActions::ActionDeleteNavi, "edit-delete"},
    {&MainActions::ActionShowDeleteBidList, "user-trash"},
    {&MainActions::ActionNaviReply, "mail-reply-sender"},
    {&MainActions::ActionNaviOpenMessage, "document-open"},
    {&MainActions::MainMenuExit, "application-exit"},
    {&MainActions::PopupMenuTrayAppExit, "application-exit"},
    {&MainActions::MainMenuVersion, "help-about"},
};

} // namespace

// Dereferences the actions, the font-size menu, the login menu and the first ten FlagActions at
// once, so MainActions must be fully built before this runs.
MainToolBars::MainToolBars(QMainWindow *window, MainActions &a) : QObject(window), m_window(window)
{
    // Each bar is appended to CoolBarBands as it is made, so the call order fixes the band IDs: 0
    // main, 1 navi, 2 login, 3 flag. Reordering these calls would apply saved layouts to other
    // bars.
    auto makeBar = [this](const char *name, const QString &title) {
        auto *bar = new QToolBar(title, m_window);
        bar->setObjectName(QString::fromLatin1(name));
        bar->setMovable(true);
        bar->setIconSize(QSize(20, 20));
        m_window->addToolBar(Qt::TopToolBarArea, bar);
        CoolBarBands << bar;
        return bar;
    };

    for (const CommandIcon &c : kCommandIcons)
        (a.*c.action)->setIcon(ThemeIcon::Named(QString::fromLatin1(c.name)));

    ToolBarMain = makeBar("ToolBarMain", QStringLiteral("メイン"));
    ToolBarMain->addActions({a.ActionBidDownloadNow, a.ActionBidDownload, a.ActionBidDetailedDownload,
                             a.ActionNaviDownloadSelect, a.ActionNaviDownloadShow});
    ToolBarMain->addSeparator();
    ToolBarMain->addAction(a.ActionFindListView);
    ToolBarMain->addSeparator();
    ToolBarMain->addActions({a.ActionShowDisplayInfo, a.ActionShowMemoWrite, a.ActionShowBidNaviPanel});
    ToolBarMain->addSeparator();
    ToolBarMain->addActions({a.ActionShowSelectDisplayIdAuctionList, a.ActionShowSelectAuctionIdNaviList});
    ToolBarMain->addSeparator();
    ToolBarMain->addActions({a.ActionShowSetting, a.ActionShowIconRegist, a.ActionShowNaviTemplate,
                             a.ActionShowEvaluationTemplate});
    ToolBarMain->addSeparator();
    ToolBarMain->addActions({a.ActionNaviMake, a.ActionEvaluationMake});
    ToolBarMain->addSeparator();
    ToolBarMain->addActions({a.ActionTabAdd, a.ActionTabReName, a.ActionTabDelete});

    ToolBarNavi = makeBar("ToolBarNavi", QStringLiteral("ナビ"));
    // Text only, so the navi commands show as captions here even though some of them carry icons.
    ToolBarNavi->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBarNavi->addActions({a.ActionNaviReply, a.ActionNaviOpenMessage, a.ActionNaviUnsealing, a.ActionNaviUnunsealing});
    ToolButtonNaviFontSize = new QToolButton(ToolBarNavi);
    ToolButtonNaviFontSize->setObjectName(QStringLiteral("ToolButtonNaviFontSize"));
    ToolButtonNaviFontSize->setText(QStringLiteral("文字のサイズ(&F)"));
    ToolButtonNaviFontSize->setToolTip(QStringLiteral("文字のサイズ"));
    ToolButtonNaviFontSize->setMenu(a.MainMenuNaviFontSize);
    // A click opens the font-size menu at once, since this button has no command of its own.
    ToolButtonNaviFontSize->setPopupMode(QToolButton::InstantPopup);
    ToolBarNavi->addWidget(ToolButtonNaviFontSize);

    PanelLogin = makeBar("PanelLogin", QStringLiteral("ログイン"));
    ComboBoxLoginId = new QComboBox(PanelLogin);
    ComboBoxLoginId->setObjectName(QStringLiteral("ComboBoxLoginId"));
    ComboBoxLoginId->setEditable(true);
    // NoInsert keeps Enter from adding the typed ID to the list; Enter instead raises
    // loginRequested below.
    ComboBoxLoginId->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxLoginId->setMaxVisibleItems(25);
    ComboBoxLoginId->setToolTip(QStringLiteral("ログインID"));
    ComboBoxLoginId->setMinimumWidth(130);
    ComboBoxLoginId->setAttribute(Qt::WA_InputMethodEnabled, false);
    EditLoginPassword = new QLineEdit(PanelLogin);
    EditLoginPassword->setObjectName(QStringLiteral("EditLoginPassword"));
    EditLoginPassword->setEchoMode(QLineEdit::Password);
    EditLoginPassword->setToolTip(QStringLiteral("ログインパスワード"));
    EditLoginPassword->setMaximumWidth(110);
    ToolButtonLogin = new QToolButton(PanelLogin);
    ToolButtonLogin->setObjectName(QStringLiteral("ToolButtonLogin"));
    ToolButtonLogin->setText(QStringLiteral("ログイン"));
    ToolButtonLogin->setToolTip(QStringLiteral("ログイン"));
    ToolButtonLogin->setMenu(a.PopupMenuLogin);
    // The main part of the button emits clicked, and so loginRequested, while its arrow opens the
    // login menu.
    ToolButtonLogin->setPopupMode(QToolButton::MenuButtonPopup);
    ToolButtonLoginWeb = new QToolButton(PanelLogin);
    ToolButtonLoginWeb->setObjectName(QStringLiteral("ToolButtonLoginWeb"));
    ToolButtonLoginWeb->setText(QStringLiteral("Web"));
    ToolButtonLoginWeb->setToolTip(QStringLiteral("ブラウザでログイン"));
    PanelLogin->addWidget(ComboBoxLoginId);
    PanelLogin->addWidget(EditLoginPassword);
    PanelLogin->addWidget(ToolButtonLogin);
    PanelLogin->addWidget(ToolButtonLoginWeb);
    connect(EditLoginPassword, &QLineEdit::returnPressed, this, &MainToolBars::loginRequested);
    // An editable combo box has a line edit; the check only guards against a null pointer.
    if (QLineEdit *edit = ComboBoxLoginId->lineEdit())
        connect(edit, &QLineEdit::returnPressed, this, &MainToolBars::loginRequested);
    connect(ToolButtonLogin, &QToolButton::clicked, this, &MainToolBars::loginRequested);

    ToolBarFlg = makeBar("ToolBarFlg", QStringLiteral("フラグ"));
    const char *const flagCaptions[] = {"　住所済 ", "住所未", "支払済", "支払未", "受取済",
                                        "受取未", "評価済", "評価未", "終了済", "終了未"};
    const char *const flagHints[] = {"住所連絡フラグを済みにする", "住所連絡フラグを未にする",
                                     "支払いフラグを済みにする", "支払いフラグを未にする",
                                     "受取りフラグを済みにする", "受取りフラグを未にする",
                                     "評価フラグを済みにする", "評価フラグを未にする",
                                     "終了フラグを済みにする", "終了フラグを未にする"};
    // Only the first ten flag actions get buttons; the all-flags pair has none on this bar.
    for (int i = 0; i < 10; ++i) {
        QAction *action = a.FlagActions[i];
        auto *button = new QToolButton(ToolBarFlg);
        button->setObjectName(QStringLiteral("ToolButtonFlg%1").arg(i));
        button->setText(QString::fromUtf8(flagCaptions[i]));
        button->setToolTip(QString::fromUtf8(flagHints[i]));
        button->setFixedSize(55, 20);
        // The button copies the action's enabled state now and again on every changed signal, so
        // switching the action off through MainActions also greys the button.
        button->setEnabled(action->isEnabled());
        connect(action, &QAction::changed, button, [button, action]() { button->setEnabled(action->isEnabled()); });
        // A click triggers the action, so the button runs whatever the menu item runs. Caption and
        // hint come from the arrays above, not from the action.
        connect(button, &QToolButton::clicked, action, &QAction::trigger);
        ToolBarFlg->addWidget(button);
    }
}


// Reads each band's stored index and break flag, orders the bands by index, then takes all bars
// out and adds them back in that order. Example: stored indexes main 2, navi 0, login 1, flag 3
// give navi, login, main, flag.
void MainToolBars::ApplyCoolBarLayout()
{
    IniFile ini;
    struct Band { int id; int index; bool brk; };
    QList<Band> bands;
    for (int id = 0; id < CoolBarBands.size(); ++id) {
        const QString suffix = QString::fromLatin1(kBandIds[id]);
        bands.append({id, ini.ReadInteger(kMain, QStringLiteral("CoolBarIndex") + suffix, 0),
                      ini.ReadBool(kMain, QStringLiteral("CoolBarBreak") + suffix, false)});
    }
    // With no settings every index reads 0, and the stable sort then keeps ID order; ties in
    // stored indexes resolve the same way.
    std::stable_sort(bands.begin(), bands.end(), [](const Band &a, const Band &b) { return a.index < b.index; });
    // Every bar is taken out before any is re-added. QMainWindow::removeToolBar hides a bar, which
    // is why each one is shown again below.
    for (QToolBar *bar : CoolBarBands)
        m_window->removeToolBar(bar);
    bool first = true;
    for (const Band &b : bands) {
        QToolBar *bar = CoolBarBands[b.id];
        // A break before the first band would only open an empty row, so it is skipped.
        if (b.brk && !first)
            m_window->addToolBarBreak(Qt::TopToolBarArea);
        first = false;
        m_window->addToolBar(Qt::TopToolBarArea, bar);
        bar->show();
    }
}

// Orders the bands by their on-screen row, then column, and writes for each its rank in that
// order, whether it starts a new row, and its width.
void MainToolBars::SaveCoolBarLayout(IniFile &ini) const
{
    QList<int> order;
    for (int id = 0; id < CoolBarBands.size(); ++id)
        order << id;
    auto pos = [this](int id) {
        QToolBar *bar = CoolBarBands[id];
        // The pair compares y first, so a bar at y 0, x 300 sorts before one at y 26, x 0.
        return qMakePair(bar->y(), bar->x());
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return pos(a) < pos(b); });
    int previousRow = -1;
    for (int index = 0; index < order.size(); ++index) {
        const int id = order[index];
        QToolBar *bar = CoolBarBands[id];
        const QString suffix = QString::fromLatin1(kBandIds[id]);
        // A band starts a row when the window holds a break before it or its y differs from the
        // previous band's. Example: bars at y 0, 0, 26, 26 get breaks false, false, true, false;
        // the first band never gets one.
        const bool newRow = index > 0 && (m_window->toolBarBreak(bar) || bar->y() != previousRow);
        previousRow = bar->y();
        ini.WriteInteger(kMain, QStringLiteral("CoolBarIndex") + suffix, index);
        ini.WriteBool(kMain, QStringLiteral("CoolBarBreak") + suffix, newRow);
        ini.WriteInteger(kMain, QStringLiteral("CoolBarWidth") + suffix, bar->width());
    }
}

// -----------------------------------------------------------------------------
// Login and jobs
// -----------------------------------------------------------------------------

