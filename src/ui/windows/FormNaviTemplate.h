#pragma once
// The navi template editor: the template tree on the left (folders and
// templates, ordered by dragging, with icons), the editor in the centre
// (name, the flags a successful post sets, subject, text) and the keyword
// tree on the right, whose leaves insert placeholders into the text.
//
// Every change reaches the database at once, through the tree model. Closing
// the window stores its layout and emits TemplatesChanged, so the owner can
// rebuild its template menus. The window needs no main window: a parent
// widget (or none) is enough.
#include <QFont>
#include <QMainWindow>

class QAction;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QRadioButton;
class QSplitter;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class TreeViewNaviTemplate;

class TFormNaviTemplate : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFormNaviTemplate(QWidget *parent = nullptr);

    // The main window's navi memo font; its size is used unless each window
    // keeps its own size (setting "NaviFontSizeIndividualPreservation").
    // Without a call, the size stored as the main window's navi font size.
    void SetMainNaviFont(const QFont &font);

    // ---- actions ---------------------------------------------------------------
    QAction *ActionNew = nullptr;          // 新規作成(&N)
    QAction *ActionSave = nullptr;         // 保存(&S)
    QAction *ActionClose = nullptr;        // 閉じる(&C)
    QAction *ActionSelectAll = nullptr;    // 全て選択(&A)
    QAction *ActionNewFolder = nullptr;    // フォルダ新規作成(&F)
    QAction *ActionDelete = nullptr;       // 削除(&D)
    QAction *ActionRename = nullptr;       // 名前の変更(&M)

    // ---- controls ---------------------------------------------------------------
    QTreeView *TreeViewNaviTemplateList = nullptr;
    TreeViewNaviTemplate *TemplateModel = nullptr;
    QMenu *PopupMenuTree = nullptr;
    QMenu *MenuIcon = nullptr;             // アイコン
    QMenu *MenuFontSize = nullptr;         // ナビフォントサイズ(&F)
    QToolButton *ToolButtonNaviFontSize = nullptr;
    QLineEdit *EditSaveName = nullptr;
    QCheckBox *CheckBoxFlags[5] = {};      // in flag order
    QRadioButton *RadioButtonSubjects[4] = {};  // subjects 1 to 4
    QButtonGroup *GroupSubject = nullptr;
    QPlainTextEdit *MemoMessage = nullptr;
    QTreeWidget *TreeViewKeyword = nullptr;
    QSplitter *SplitterMain = nullptr;
    QLabel *StatusPanel = nullptr;

    // The template loaded in the editor (empty after 新規作成).
    const QString &CurrentTemplate() const { return m_current; }

    // ---- handlers ---------------------------------------------------------------
    void FormShow();
    void FormClose();
    void ActionNewExecute();
    void ActionSaveExecute();
    void ActionNewFolderExecute();
    void ActionDeleteExecute();
    void ActionRenameExecute();
    void LoadTemplate(const QModelIndex &index);
    void SetIconOfSelected(const QString &storedPath);
    void InsertPlaceholder(const QString &placeholder);
    void SetMemoFontSize(int size);

signals:
    void TemplatesChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The window's questions and messages (replaced in tests).
    virtual bool AskText(const QString &title, const QString &prompt, const QString &proposal, QString *answer);
    virtual bool AskConfirm(const QString &title, const QString &text);
    virtual void ShowError(const QString &title, const QString &text);

private:
    void buildMenus();
    QWidget *buildEditor();
    QWidget *buildKeywordPanel();
    void buildIconMenu();
    void showTreeContextMenu(const QPoint &pos);
    void keywordDoubleClicked(QTreeWidgetItem *item);
    void updateTreeActions();
    QModelIndex selectedNode() const;
    void selectNode(const QModelIndex &index);
    void applyStoredExpansion();
    void setStatus(const QString &text);

    QString m_current;
    QFont m_mainFont;
    bool m_mainFontSet = false;
    bool m_shown = false;
};
