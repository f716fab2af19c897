#include "ui/main/MainToolBars.h"

#include "core/Constants.h"
#include "storage/IniFile.h"
#include "ui/main/MainActions.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

const QString kMain = QString::fromLatin1(Tessaly::SectionMain);
const char *const kBandIds[] = {"0", "1", "2", "3"};

// Tool-bar pictures: a rounded square with one character.
QIcon GlyphIcon(const QString &glyph, const QColor &colour)
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(0.5, 0.5, 19, 19), 4, 4);
    p.fillPath(path, colour);
    QFont f = p.font();
    f.setPixelSize(12);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, glyph);
    p.end();
    return QIcon(pm);
}

} // namespace

MainToolBars::MainToolBars(QMainWindow *window, MainActions &a) : QObject(window), m_window(window)
{
    auto makeBar = [this](const char *name, const QString &title) {
        auto *bar = new QToolBar(title, m_window);
        bar->setObjectName(QString::fromLatin1(name));
        bar->setMovable(true);
        bar->setIconSize(QSize(20, 20));
        m_window->addToolBar(Qt::TopToolBarArea, bar);
        CoolBarBands << bar;
        return bar;
    };

    ToolBarMain = makeBar("ToolBarMain", QStringLiteral("メイン"));
    struct Button { QAction *action; const char *glyph; const char *colour; };
    const Button mainButtons[] = {
        {a.ActionBidDownloadNow, "新", "#2b6cb0"}, {a.ActionBidDownload, "落", "#2b6cb0"},
        {a.ActionBidDetailedDownload, "詳", "#2b6cb0"}, {a.ActionNaviDownloadSelect, "選", "#0f766e"},
        {a.ActionNaviDownloadShow, "表", "#0f766e"}, {a.ActionFindListView, "検", "#4b5563"},
        {a.ActionShowDisplayInfo, "出", "#7c3aed"}, {a.ActionShowMemoWrite, "メ", "#7c3aed"},
        {a.ActionShowBidNaviPanel, "ナ", "#7c3aed"}, {a.ActionShowSelectDisplayIdAuctionList, "取", "#b45309"},
        {a.ActionShowSelectAuctionIdNaviList, "商", "#b45309"}, {a.ActionShowSetting, "設", "#4b5563"},
        {a.ActionShowIconRegist, "ア", "#4b5563"}, {a.ActionShowNaviTemplate, "テ", "#15803d"},
        {a.ActionShowEvaluationTemplate, "評", "#15803d"}, {a.ActionNaviMake, "投", "#be123c"},
        {a.ActionEvaluationMake, "価", "#be123c"}, {a.ActionTabAdd, "＋", "#4b5563"},
        {a.ActionTabReName, "名", "#4b5563"}, {a.ActionTabDelete, "－", "#4b5563"},
    };
    int n = 0;
    for (const Button &b : mainButtons) {
        b.action->setIcon(GlyphIcon(QString::fromUtf8(b.glyph), QColor(QString::fromLatin1(b.colour))));
        ToolBarMain->addAction(b.action);
        ++n;
        // Groups: downloads, find, panels, lists, windows, posting, tabs.
        if (n == 5 || n == 6 || n == 9 || n == 11 || n == 15 || n == 17)
            ToolBarMain->addSeparator();
    }
    // The icons belong to the tool bar; menus show captions only.
    for (const Button &b : mainButtons)
        b.action->setIconVisibleInMenu(false);

    ToolBarNavi = makeBar("ToolBarNavi", QStringLiteral("ナビ"));
    ToolBarNavi->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBarNavi->addActions({a.ActionNaviReply, a.ActionNaviOpenMessage, a.ActionNaviUnsealing, a.ActionNaviUnunsealing});
    ToolButtonNaviFontSize = new QToolButton(ToolBarNavi);
    ToolButtonNaviFontSize->setObjectName(QStringLiteral("ToolButtonNaviFontSize"));
    ToolButtonNaviFontSize->setText(QStringLiteral("文字のサイズ(&F)"));
    ToolButtonNaviFontSize->setToolTip(QStringLiteral("文字のサイズ"));
    ToolButtonNaviFontSize->setMenu(a.MainMenuNaviFontSize);
    ToolButtonNaviFontSize->setPopupMode(QToolButton::InstantPopup);
    ToolBarNavi->addWidget(ToolButtonNaviFontSize);

    PanelLogin = makeBar("PanelLogin", QStringLiteral("ログイン"));
    ComboBoxLoginId = new QComboBox(PanelLogin);
    ComboBoxLoginId->setObjectName(QStringLiteral("ComboBoxLoginId"));
    ComboBoxLoginId->setEditable(true);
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
    for (int i = 0; i < 10; ++i) {
        QAction *action = a.FlagActions[i];
        auto *button = new QToolButton(ToolBarFlg);
        button->setObjectName(QStringLiteral("ToolButtonFlg%1").arg(i));
        button->setText(QString::fromUtf8(flagCaptions[i]));
        button->setToolTip(QString::fromUtf8(flagHints[i]));
        button->setFixedSize(55, 20);
        button->setEnabled(action->isEnabled());
        connect(action, &QAction::changed, button, [button, action]() { button->setEnabled(action->isEnabled()); });
        connect(button, &QToolButton::clicked, action, &QAction::trigger);
        ToolBarFlg->addWidget(button);
    }
}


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
    std::stable_sort(bands.begin(), bands.end(), [](const Band &a, const Band &b) { return a.index < b.index; });
    for (QToolBar *bar : CoolBarBands)
        m_window->removeToolBar(bar);
    bool first = true;
    for (const Band &b : bands) {
        QToolBar *bar = CoolBarBands[b.id];
        if (b.brk && !first)
            m_window->addToolBarBreak(Qt::TopToolBarArea);
        first = false;
        m_window->addToolBar(Qt::TopToolBarArea, bar);
        bar->show();
    }
}

void MainToolBars::SaveCoolBarLayout(IniFile &ini) const
{
    QList<int> order;
    for (int id = 0; id < CoolBarBands.size(); ++id)
        order << id;
    auto pos = [this](int id) {
        QToolBar *bar = CoolBarBands[id];
        return qMakePair(bar->y(), bar->x());
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return pos(a) < pos(b); });
    int previousRow = -1;
    for (int index = 0; index < order.size(); ++index) {
        const int id = order[index];
        QToolBar *bar = CoolBarBands[id];
        const QString suffix = QString::fromLatin1(kBandIds[id]);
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

