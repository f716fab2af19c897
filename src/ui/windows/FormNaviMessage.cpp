/*
 * Shows one message in a QMainWindow. The constructor copies the data and settings, builds the
 * actions and layout, fills the read-only fields and hides 返信 or ナビ投稿 depending on received().
 * Placement and font size are restored on the first show and saved on close in one IniFile batch.
 * The memo's wheel and double-click and the line edits' Ctrl+click go through the event filter
 * installed on them. Copy and select-all act on the line edit that has focus, or else on the memo.
 */
#include "ui/windows/FormNaviMessage.h"

#include "core/Constants.h"
#include "storage/IniFile.h"
#include "ui/ListUtils.h"
#include "ui/WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

const QString kSection = QString::fromLatin1(Tessaly::SectionNaviMessageWindow);
const QString kSetting = QString::fromLatin1(Tessaly::SectionSetting);

// The sizes the font-size menu offers, with their accelerators.
const int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
// One accelerator character per entry of kSizes, matched by index: sixteen of each.
const char kAccelerators[] = "0123456789abcdef";

} // namespace

TFormNaviMessage::TFormNaviMessage(const NaviMessageWindowData &data, const MainWindowSettings &settings,
                                   int mainFontSize, QWidget *parent)
    : QMainWindow(parent), m_data(data), m_settings(settings), m_mainFontSize(mainFontSize)
{
    setObjectName(QStringLiteral("FormNaviMessage"));
    // Each window deletes itself on close, so several can be open with no owner keeping track of
    // them.
    setAttribute(Qt::WA_DeleteOnClose);
    buildActions();
    buildLayout();

    EditAid->setText(m_data.auctionId);
    EditTitle->setText(m_data.title);
    EditDisplayId->setText(m_data.sellerId);
    EditDisplayName->setText(m_data.sellerName);
    // Cursor at 0 so long texts show their beginning rather than their end.
    for (QLineEdit *e : {EditAid, EditTitle, EditDisplayId, EditDisplayName})
        e->setCursorPosition(0);
    MemoMessage->setPlainText(m_data.message);

    if (received()) {
        setWindowTitle(m_data.title + QStringLiteral("(受信メッセージ)"));
        ActionNaviWrite->setVisible(false);
    } else {
        setWindowTitle(m_data.title + QStringLiteral("(送信メッセージ)"));
        ActionReply->setVisible(false);
    }
    // setFontSize later changes only the point size of this font, keeping its family.
    ApplyMemoFont(MemoMessage, m_settings.MemoNaviFont);
}

void TFormNaviMessage::buildActions()
{
    // Each action is added to the window itself, so its shortcut works wherever the focus is
    // inside it.
    auto action = [this](const QString &caption, const QKeySequence &key, const char *name) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        addAction(a);
        return a;
    };
    ActionReply = action(QStringLiteral("返信(&R)"), QKeySequence(Qt::CTRL | Qt::Key_R), "ActionReply");
    ActionNaviWrite = action(QStringLiteral("ナビ投稿(&U)"), QKeySequence(Qt::CTRL | Qt::Key_M), "ActionNaviWrite");
    ActionClose = action(QStringLiteral("閉じる(&C)"), QKeySequence(Qt::Key_Escape), "ActionClose");
    // They open the reply window, which this build does not have yet.
    ActionReply->setEnabled(false);
    ActionNaviWrite->setEnabled(false);
    connect(ActionClose, &QAction::triggered, this, &QWidget::close);

    ActionCopy = new QAction(QStringLiteral("コピー(&C)"), this);
    ActionCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    // These two are also added to the central widget in buildLayout; with this context, Ctrl+C and
    // Ctrl+A reach them only while the focus is inside it.
    ActionCopy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(ActionCopy, &QAction::triggered, this, &TFormNaviMessage::copySelection);
    ActionAllSelect = new QAction(QStringLiteral("全て選択(&A)"), this);
    ActionAllSelect->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    ActionAllSelect->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(ActionAllSelect, &QAction::triggered, this, &TFormNaviMessage::selectAll);

    MenuFontSize = new QMenu(QStringLiteral("フォントサイズ(&F)"), this);
    MenuFontSize->setObjectName(QStringLiteral("MenuFontSize"));
    for (int k = 0; k < int(std::size(kSizes)); ++k) {
        const int size = kSizes[k];
        // The entry with index 11, size 26, reads "26\t(&b)".
        QAction *item = MenuFontSize->addAction(QStringLiteral("%1\t(&%2)").arg(size).arg(QLatin1Char(kAccelerators[k])));
        item->setData(size);
        connect(item, &QAction::triggered, this, [this, size] { setFontSize(size); });
    }

    QMenu *file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    file->addActions({ActionReply, ActionNaviWrite, ActionClose});
    QMenu *view = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    view->addMenu(MenuFontSize);
}

void TFormNaviMessage::buildLayout()
{
    QToolBar *bar = addToolBar(QStringLiteral("ToolBar"));
    bar->setObjectName(QStringLiteral("ToolBarNaviMessage"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addAction(ActionReply);
    bar->addAction(ActionNaviWrite);
    bar->addSeparator();
    ToolButtonFontSize = new QToolButton(bar);
    ToolButtonFontSize->setObjectName(QStringLiteral("ToolButtonFontSize"));
    ToolButtonFontSize->setText(QStringLiteral("文字のサイズ(&F)"));
    ToolButtonFontSize->setToolTip(QStringLiteral("文字のサイズ"));
    ToolButtonFontSize->setMenu(MenuFontSize);
    ToolButtonFontSize->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(ToolButtonFontSize);

    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);
    auto *info = new QGridLayout;
    info->setHorizontalSpacing(4);
    info->setVerticalSpacing(2);
    // Every info field gets the window as its event filter for the Ctrl+click handling.
    auto readOnly = [this, central](const char *name) {
        auto *e = new QLineEdit(central);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        e->installEventFilter(this);   // Ctrl + click selects the whole text
        return e;
    };
    EditAid = readOnly("EditAid");
    EditTitle = readOnly("EditTitle");
    EditDisplayId = readOnly("EditDisplayId");
    EditDisplayName = readOnly("EditDisplayName");
    info->addWidget(new QLabel(QStringLiteral("商品ID："), central), 0, 0);
    info->addWidget(EditAid, 0, 1);
    info->addWidget(new QLabel(QStringLiteral("商品名："), central), 0, 2);
    info->addWidget(EditTitle, 0, 3);
    info->addWidget(new QLabel(QStringLiteral("出品者ID："), central), 1, 0);
    info->addWidget(EditDisplayId, 1, 1);
    info->addWidget(new QLabel(QStringLiteral("出品者："), central), 1, 2);
    info->addWidget(EditDisplayName, 1, 3);
    info->setColumnStretch(1, 1);
    info->setColumnStretch(3, 3);
    column->addLayout(info);

    MemoMessage = new QPlainTextEdit(central);
    MemoMessage->setObjectName(QStringLiteral("MemoMessage"));
    MemoMessage->setReadOnly(true);
    MemoMessage->setContextMenuPolicy(Qt::CustomContextMenu);
    MemoMessage->installEventFilter(this);
    // The viewport gets the filter too, because wheel and mouse events arrive at the viewport
    // rather than at the memo.
    MemoMessage->viewport()->installEventFilter(this);
    auto *memoMenu = new QMenu(this);
    memoMenu->addActions({ActionCopy, ActionAllSelect});
    connect(MemoMessage, &QWidget::customContextMenuRequested, this,
            [this, memoMenu](const QPoint &pos) { memoMenu->popup(MemoMessage->viewport()->mapToGlobal(pos)); });
    column->addWidget(MemoMessage, 1);
    central->addAction(ActionCopy);
    central->addAction(ActionAllSelect);
    setCentralWidget(central);

    statusBar()->setObjectName(QStringLiteral("StatusBar"));
}

void TFormNaviMessage::showEvent(QShowEvent *event)
{
    // m_shown limits restoring to the first show, so later shows keep the current placement and
    // size.
    if (!m_shown) {
        m_shown = true;
        IniFile ini;
        RestoreWindowPlacement(ini, this, kSection);
        const bool own = m_settings.NaviFontSizeIndividualPreservation;
        // Uses 9 when no size is stored; a stored 0 or less is then ignored by setFontSize.
        setFontSize(own ? ini.ReadInteger(kSection, QStringLiteral("NaviMessageFontSize"), 9) : m_mainFontSize);
        MemoMessage->setFocus();
    }
    QMainWindow::showEvent(event);
}

void TFormNaviMessage::closeEvent(QCloseEvent *event)
{
    // The placement and size are written together when the batch commits; a failed commit is only
    // logged, and the window still closes.
    IniFile::Batch batch;
    IniFile ini;
    SaveWindowPlacement(ini, this, kSection, Settings::PlacementMode::RememberedState);
    if (m_settings.NaviFontSizeIndividualPreservation)
        ini.WriteInteger(kSection, QStringLiteral("NaviMessageFontSize"), fontSize());
    QString error;
    if (!batch.Commit(&error))
        qWarning("%s", qPrintable(error));
    QMainWindow::closeEvent(event);
}

int TFormNaviMessage::fontSize() const
{
    return MemoMessage->font().pointSize();
}

void TFormNaviMessage::setFontSize(int size)
{
    // Sizes of 0 or less leave the font unchanged.
    if (size <= 0)
        return;
    QFont f = MemoMessage->font();
    f.setPointSize(size);
    MemoMessage->setFont(f);
}

void TFormNaviMessage::wheelOverMemo(int delta, bool ctrl)
{
    // One notch is 120 units, and smaller deltas such as touchpad steps still count as one: a
    // delta of -240 gives 2 notches.
    const int notches = qAbs(delta) / 120 > 0 ? qAbs(delta) / 120 : 1;
    if (ctrl) {
        int size = fontSize();
        for (int n = 0; n < notches; ++n) {
            // Each step checks before changing the size, so growth stops once it passes 71 and
            // shrinking once it drops below 5: 70 with two notches up gives 72.
            if (delta < 0 && size <= 71)
                size += 2;
            else if (delta > 0 && size >= 5)
                size -= 2;
        }
        setFontSize(size);
        return;
    }
    QScrollBar *bar = MemoMessage->verticalScrollBar();
    // Without Ctrl the bar moves three units per notch, up for a positive delta.
    bar->setValue(bar->value() + (delta > 0 ? -3 : 3) * notches);
}

QLineEdit *TFormNaviMessage::focusedEdit() const
{
    for (QLineEdit *e : {EditAid, EditTitle, EditDisplayId, EditDisplayName})
        if (e->hasFocus())
            return e;
    return nullptr;
}

void TFormNaviMessage::copySelection()
{
    // With a line edit focused, only its selection is copied, and nothing is copied when it has
    // none.
    if (QLineEdit *edit = focusedEdit()) {
        if (edit->hasSelectedText())
            QApplication::clipboard()->setText(edit->selectedText());
        return;
    }
    // The memo copy applies the two navi comma settings.
    CopyMemoSelection(MemoMessage, m_settings.NaviCopyNumberCommaHalf, m_settings.NaviCopyNumberCommaDelete);
}

void TFormNaviMessage::selectAll()
{
    if (QLineEdit *edit = focusedEdit())
        edit->selectAll();
    else
        MemoMessage->selectAll();
}

bool TFormNaviMessage::eventFilter(QObject *watched, QEvent *event)
{
    const bool memo = watched == MemoMessage || watched == MemoMessage->viewport();
    switch (event->type()) {
    case QEvent::Wheel:
        if (memo) {
            auto *wheel = static_cast<QWheelEvent *>(event);
            wheelOverMemo(wheel->angleDelta().y(), wheel->modifiers() & Qt::ControlModifier);
            // The wheel event is consumed so the memo does not scroll again on its own.
            return true;
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (memo && m_settings.NaviDblClickEmNumberComma) {
            // The memo selects what was clicked first; then it is widened.
            QTimer::singleShot(0, this, [this] { SelectFullWidthNumberRun(MemoMessage); });
        }
        break;
    case QEvent::MouseButtonRelease:
        // Only the info line edits are QLineEdits here; a Ctrl+left release selects their whole
        // text and is consumed.
        if (auto *edit = qobject_cast<QLineEdit *>(watched)) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier)) {
                edit->selectAll();
                return true;
            }
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}
