#pragma once
// What the navi and evaluation template editors have in common: the menus
// (ファイル, 表示 with the font sizes, 全て選択), the editor's head (tool bar
// with 新規作成 and 保存, the name edit, the five flag boxes), the text memo,
// the status panel, the window's placement and memo font size in its settings
// section, the questions it asks, and the wheel and click habits of its
// fields. Each editor builds its own list and the rest of its editor.
#include <QFont>
#include <QMainWindow>

#include "storage/TemplateFlags.h"

class IniFile;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QToolBar;
class QVBoxLayout;

class TemplateEditorWindow : public QMainWindow
{
    Q_OBJECT
public:
    // The main window's navi memo font; its size is used unless each window
    // keeps its own size (setting "NaviFontSizeIndividualPreservation").
    // Without a call, the size stored as the main window's navi font size.
    void SetMainNaviFont(const QFont &font);
    void SetMemoFontSize(int size);

    // The template loaded in the editor (empty after 新規作成).
    const QString &CurrentTemplate() const { return m_current; }

    QAction *ActionNew = nullptr;        // 新規作成(&N)
    QAction *ActionSave = nullptr;       // 保存(&S)
    QAction *ActionClose = nullptr;      // 閉じる(&C)
    QAction *ActionSelectAll = nullptr;  // 全て選択(&A)
    QAction *ActionDelete = nullptr;     // 削除(&D), also the Delete key on the list
    QAction *ActionRename = nullptr;
    QMenu *MenuFontSize = nullptr;
    QLineEdit *EditSaveName = nullptr;
    QCheckBox *CheckBoxFlags[5] = {};    // in flag order
    QPlainTextEdit *MemoMessage = nullptr;
    QSplitter *SplitterMain = nullptr;   // the list is its first widget
    QLabel *StatusPanel = nullptr;

    virtual void ActionNewExecute() = 0;
    virtual void ActionSaveExecute() = 0;
    virtual void ActionDeleteExecute() = 0;
    virtual void ActionRenameExecute() = 0;

signals:
    // The window closed; template menus elsewhere may need rebuilding.
    void TemplatesChanged();

protected:
    // `section`: the window's settings section; the captions of the font
    // size menu and of the rename action differ between the editors.
    TemplateEditorWindow(const QString &section, const QString &fontMenuCaption, const QString &renameCaption,
                         QWidget *parent);

    // Adds the editor's head to `layout` and returns its tool bar.
    QToolBar *AddEditorHead(QWidget *panel, QVBoxLayout *layout);
    // Adds the memo, taking the rest of the height.
    void AddMemo(QWidget *panel, QVBoxLayout *layout);
    // Menus and status bar; call once the central widget is in place.
    void FinishWindow();

    // Show: placement, list width and memo font; close: the same stored.
    // Editors add their own keys.
    virtual void FormShow(IniFile &ini);
    virtual void FormClose(IniFile &ini);

    // Puts a stored template into the editor (its own choice, subject or
    // rating, is the editor's) and makes it the current template.
    void ShowTemplate(const QString &name, const QString &storedText, const TemplateFlags &flags);
    TemplateFlags Flags() const;
    void SetFlags(const TemplateFlags &flags);
    void SetStatus(const QString &text);
    // Asks for a new name, proposing `old`, again while the answer is empty;
    // false when cancelled.
    bool AskNewName(const QString &old, QString *name);

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The window's questions and messages (replaced in tests).
    virtual bool AskText(const QString &title, const QString &prompt, const QString &proposal, QString *answer);
    virtual bool AskConfirm(const QString &title, const QString &text);
    virtual void ShowError(const QString &title, const QString &text);

    const QString m_section;
    QString m_current;

private:
    QString m_fontMenuCaption;
    QFont m_mainFont;
    bool m_mainFontSet = false;
    bool m_shown = false;
};
