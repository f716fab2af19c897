/*
 * Main window shared by the template editors: a horizontal splitter holding the template list and
 * an editor panel, the editor actions, and a status label. The constructor creates only the
 * splitter and the actions; AddEditorHead and AddMemo then build the editor widgets, and
 * FinishWindow adds the menus and the status bar, and most later methods rely on those widgets.
 * The first show restores placement, list width and memo font from the ini file under the window's
 * section. Closing a window that was shown saves them and emits TemplatesChanged. The Ask helpers
 * wrap modal dialogs for the editor logic.
 */
#include "ui/windows/TemplateEditorWindow.h"

#include "core/Constants.h"
#include "storage/IniFile.h"
#include "ui/WindowPlacement.h"
#include "ui/windows/TemplateEditorParts.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// Tells whether the memo size is saved per editor section instead of following the main font; it
// is off when the key is missing.
bool individualFontSize(const IniFile &ini)
{
    return ini.ReadBool(QString::fromLatin1(Tessaly::SectionSetting),
                        QStringLiteral("NaviFontSizeIndividualPreservation"), false);
}

} // namespace

TemplateEditorWindow::TemplateEditorWindow(const QString &section, const QString &fontMenuCaption,
                                           const QString &renameCaption, QWidget *parent)
    : QMainWindow(parent), m_section(section), m_fontMenuCaption(fontMenuCaption)
{
    // Keeps the window top-level even when it has a parent.
    setWindowFlag(Qt::Window);
    SplitterMain = new QSplitter(Qt::Horizontal, this);
    SplitterMain->setObjectName(QStringLiteral("SplitterMain"));
    setCentralWidget(SplitterMain);

    ActionNew = new QAction(QStringLiteral("新規作成(&N)"), this);
    ActionNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(ActionNew, &QAction::triggered, this, [this] { ActionNewExecute(); });
    ActionSave = new QAction(QStringLiteral("保存(&S)"), this);
    ActionSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(ActionSave, &QAction::triggered, this, [this] { ActionSaveExecute(); });
    ActionClose = new QAction(QStringLiteral("閉じる(&C)"), this);
    connect(ActionClose, &QAction::triggered, this, &QWidget::close);
    ActionSelectAll = new QAction(QStringLiteral("全て選択(&A)"), this);
    ActionSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    connect(ActionSelectAll, &QAction::triggered, this, [this] { TemplateEditorParts::SelectAllInFocus(this); });
    ActionDelete = new QAction(QStringLiteral("削除(&D)"), this);
    ActionDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    // With WidgetShortcut, Delete triggers only while the widget the action is added to has focus,
    // not from anywhere in the window.
    ActionDelete->setShortcutContext(Qt::WidgetShortcut);
    connect(ActionDelete, &QAction::triggered, this, [this] { ActionDeleteExecute(); });
    ActionRename = new QAction(renameCaption, this);
    connect(ActionRename, &QAction::triggered, this, [this] { ActionRenameExecute(); });
}

QToolBar *TemplateEditorWindow::AddEditorHead(QWidget *panel, QVBoxLayout *layout)
{
    auto *toolBar = new QToolBar(panel);
    toolBar->addAction(ActionNew);
    toolBar->addAction(ActionSave);
    layout->addWidget(toolBar);

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("保存名"), panel));
    EditSaveName = new QLineEdit(panel);
    EditSaveName->setObjectName(QStringLiteral("EditSaveName"));
    // The filter lets Ctrl plus a left click select the whole name.
    EditSaveName->installEventFilter(this);
    nameRow->addWidget(EditSaveName, 1);
    layout->addLayout(nameRow);

    // These captions follow the same order as the TemplateFlags indices used by Flags and
    // SetFlags.
    const char *const captions[5] = {"住所連絡更新", "支払い更新", "受取り更新", "評価更新", "終了更新"};
    auto *flagRow = new QHBoxLayout;
    for (int i = 0; i < 5; ++i) {
        CheckBoxFlags[i] = new QCheckBox(QString::fromUtf8(captions[i]), panel);
        flagRow->addWidget(CheckBoxFlags[i]);
    }
    flagRow->addStretch(1);
    layout->addLayout(flagRow);
    return toolBar;
}

void TemplateEditorWindow::AddMemo(QWidget *panel, QVBoxLayout *layout)
{
    MemoMessage = new QPlainTextEdit(panel);
    MemoMessage->setObjectName(QStringLiteral("MemoMessage"));
    // The filter sits on the viewport because wheel events go there, not to the edit itself.
    MemoMessage->viewport()->installEventFilter(this);
    layout->addWidget(MemoMessage, 1);
}

void TemplateEditorWindow::FinishWindow()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    file->addAction(ActionNew);
    file->addAction(ActionSave);
    file->addSeparator();
    file->addAction(ActionClose);
    QMenu *view = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    MenuFontSize = view->addMenu(m_fontMenuCaption);
    TemplateEditorParts::FillFontSizeMenu(MenuFontSize, [this](int size) { SetMemoFontSize(size); });
    // Made checkable here so SetMemoFontSize can mark the current size.
    for (QAction *a : MenuFontSize->actions())
        a->setCheckable(true);
    menuBar()->addAction(ActionSelectAll);

    StatusPanel = new QLabel(this);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    statusBar()->addWidget(StatusPanel, 1);
}

// ---------------------------------------------------------------------------
// Show and close

void TemplateEditorWindow::SetMainNaviFont(const QFont &font)
{
    // A font set here replaces the stored FontSize in FormShow, so it only counts when set before
    // the first show.
    m_mainFont = font;
    m_mainFontSet = true;
}

void TemplateEditorWindow::SetMemoFontSize(int size)
{
    QFont f = MemoMessage->font();
    f.setPointSize(size);
    MemoMessage->setFont(f);
    // Checks the item whose stored size equals the new size; a size not in the list, such as 13
    // from the wheel (11 + 2), leaves no item checked.
    for (QAction *a : MenuFontSize->actions())
        a->setChecked(a->data().toInt() == size);
}

void TemplateEditorWindow::showEvent(QShowEvent *event)
{
    // Settings are restored only on the first show; later shows after a hide keep the current
    // state.
    if (!m_shown) {
        m_shown = true;
        IniFile ini;
        FormShow(ini);
    }
    QMainWindow::showEvent(event);
}

void TemplateEditorWindow::closeEvent(QCloseEvent *event)
{
    // A window closed before it was ever shown saves nothing and emits nothing, so the ini values
    // are left as they were.
    if (m_shown) {
        IniFile ini;
        FormClose(ini);
        emit TemplatesChanged();
    }
    QMainWindow::closeEvent(event);
}

void TemplateEditorWindow::FormShow(IniFile &ini)
{
    RestoreWindowPlacement(ini, this, m_section);
    // The list first, the editor the rest; an editor with a further panel
    // sizes it itself.
    // 220 rather than 150 at a first start: template names fit beside the
    // icon column.
    const int listWidth = ini.ReadInteger(m_section, QStringLiteral("ListWidth"), 220);
    // The list gets listWidth, the editor gets the rest of the window width (at least 100), and
    // any further panes start at 0; a width of 800 with the default 220 gives 220 and 580. This
    // needs at least two widgets in the splitter.
    QList<int> sizes(SplitterMain->count(), 0);
    sizes[0] = listWidth;
    sizes[1] = qMax(100, width() - listWidth);
    SplitterMain->setSizes(sizes);

    QFont font = MemoMessage->font();
    // The font from SetMainNaviFont comes first; otherwise the memo keeps its font with the main
    // section's FontSize, or 12 if unset.
    if (m_mainFontSet)
        font = m_mainFont;
    else
        font.setPointSize(ini.ReadInteger(QString::fromLatin1(Tessaly::SectionMain), QStringLiteral("FontSize"), 12));
    MemoMessage->setFont(font);
    // With individual sizes on, the section's own size (9 if unset) replaces the point size just
    // applied; otherwise SetMemoFontSize keeps that size and only marks the menu item.
    SetMemoFontSize(individualFontSize(ini) ? ini.ReadInteger(m_section, QStringLiteral("NaviMessageFontSize"), 9)
                                            : font.pointSize());
}

void TemplateEditorWindow::FormClose(IniFile &ini)
{
    SaveWindowPlacement(ini, this, m_section, Settings::PlacementMode::StateFirst);
    // This is the splitter width of the list pane, which FormShow reads back as ListWidth.
    ini.WriteInteger(m_section, QStringLiteral("ListWidth"), SplitterMain->sizes().value(0));
    // Without individual sizes the memo size is not saved, so the next show falls back to the main
    // font.
    if (individualFontSize(ini))
        ini.WriteInteger(m_section, QStringLiteral("NaviMessageFontSize"), MemoMessage->font().pointSize());
}

// ---------------------------------------------------------------------------
// Editor helpers

void TemplateEditorWindow::ShowTemplate(const QString &name, const QString &storedText, const TemplateFlags &flags)
{
    EditSaveName->setText(name);
    // The stored CR LF breaks become LF for the memo.
    MemoMessage->setPlainText(TemplateEditorParts::ToMemoText(storedText));
    SetFlags(flags);
    SetStatus(QString());
    m_current = name;
}

TemplateFlags TemplateEditorWindow::Flags() const
{
    TemplateFlags flags{};
    for (int i = 0; i < 5; ++i)
        flags[size_t(i)] = CheckBoxFlags[i]->isChecked();
    return flags;
}

void TemplateEditorWindow::SetFlags(const TemplateFlags &flags)
{
    for (int i = 0; i < 5; ++i)
        CheckBoxFlags[i]->setChecked(flags[size_t(i)]);
}

void TemplateEditorWindow::SetStatus(const QString &text)
{
    StatusPanel->setText(text);
}

bool TemplateEditorWindow::AskNewName(const QString &old, QString *name)
{
    *name = old;
    // Starts from old and asks again whenever the accepted answer is empty, now proposing the
    // empty text; Cancel returns false.
    do {
        if (!AskText(QStringLiteral("新しい名前を入力してください"), QStringLiteral("保存名"), *name, name))
            return false;
    } while (name->isEmpty());
    return true;
}

// Ctrl and the wheel over the memo change its font size; Ctrl and a left
// click in the name edit select the whole name.
bool TemplateEditorWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (MemoMessage && watched == MemoMessage->viewport() && event->type() == QEvent::Wheel) {
        auto *we = static_cast<QWheelEvent *>(event);
        if (we->modifiers() & Qt::ControlModifier) {
            // In Qt a negative dy is rotation towards the user, which WheelFontSize turns into a
            // larger size.
            const int dy = we->angleDelta().y();
            const int size = MemoMessage->font().pointSize();
            if (dy != 0)
                SetMemoFontSize(TemplateEditorParts::WheelFontSize(size, dy < 0));
            // The event is consumed even when dy is 0, so Ctrl and the wheel never scroll the
            // memo.
            return true;
        }
    } else if (watched == EditSaveName && event->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        // Only Ctrl with the left button is taken; other releases pass through to the edit.
        if (me->button() == Qt::LeftButton && (me->modifiers() & Qt::ControlModifier)) {
            EditSaveName->selectAll();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Questions

bool TemplateEditorWindow::AskText(const QString &title, const QString &prompt, const QString &proposal,
                                   QString *answer)
{
    bool ok = false;
    const QString text = QInputDialog::getText(this, title, prompt, QLineEdit::Normal, proposal, &ok);
    // On Cancel the answer is left unchanged.
    if (ok)
        *answer = text;
    return ok;
}

bool TemplateEditorWindow::AskConfirm(const QString &title, const QString &text)
{
    // Cancel is the default button, and any answer other than Ok, such as Escape, returns false.
    return QMessageBox::question(this, title, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
        == QMessageBox::Ok;
}

void TemplateEditorWindow::ShowError(const QString &title, const QString &text)
{
    QMessageBox::critical(this, title, text);
}
