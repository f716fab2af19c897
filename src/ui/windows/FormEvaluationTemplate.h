#pragma once
// The evaluation template editor: the list of templates on the left, in the
// user's order (dragging or the move buttons reorder it), and the editor on
// the right (name, the flags a successful evaluation sets, rating, comment).
//
// Every change, the order included, reaches the database at once. Closing
// the window stores its layout and emits TemplatesChanged. The window needs
// no main window: a parent widget (or none) is enough.
#include <QFont>
#include <QMainWindow>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPlainTextEdit;
class QSplitter;

class TFormEvaluationTemplate : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFormEvaluationTemplate(QWidget *parent = nullptr);

    // The main window's navi memo font; its size is used unless each window
    // keeps its own size (setting "NaviFontSizeIndividualPreservation").
    void SetMainNaviFont(const QFont &font);

    // ---- actions ---------------------------------------------------------------
    QAction *ActionNew = nullptr;       // 新規作成(&N)
    QAction *ActionSave = nullptr;      // 保存(&S)
    QAction *ActionClose = nullptr;     // 閉じる(&C)
    QAction *ActionSelectAll = nullptr; // 全て選択(&A)
    QAction *ActionDelete = nullptr;    // 削除(&D)
    QAction *ActionRename = nullptr;    // 名前変更(&R)
    QAction *ActionMoveUp = nullptr;    // 上に移動(&U)
    QAction *ActionMoveDown = nullptr;  // 下に移動(&D)

    // ---- controls ---------------------------------------------------------------
    QListWidget *ListBoxSaveName = nullptr;
    QMenu *PopupMenuList = nullptr;
    QMenu *MenuFontSize = nullptr;      // 評価フォントサイズ(&F)
    QLineEdit *EditSaveName = nullptr;
    QCheckBox *CheckBoxFlags[5] = {};   // in flag order
    QComboBox *ComboBoxEvaluation = nullptr;
    QPlainTextEdit *MemoMessage = nullptr;
    QSplitter *SplitterMain = nullptr;
    QLabel *StatusPanel = nullptr;

    const QString &CurrentTemplate() const { return m_current; }

    // ---- handlers ---------------------------------------------------------------
    void FormShow();
    void FormClose();
    void ActionNewExecute();
    void ActionSaveExecute();
    void ActionDeleteExecute();
    void ActionRenameExecute();
    void ActionMoveUpExecute();
    void ActionMoveDownExecute();
    void LoadTemplate(QListWidgetItem *item);
    void SetMemoFontSize(int size);

signals:
    void TemplatesChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    // The window's questions and messages (replaced in tests).
    virtual bool AskText(const QString &title, const QString &prompt, const QString &proposal, QString *answer);
    virtual bool AskConfirm(const QString &title, const QString &text);
    virtual void ShowError(const QString &title, const QString &text);

private:
    QWidget *buildList();
    QWidget *buildEditor();
    void buildMenus();
    void moveSelected(int step);
    void storeOrder();
    void updateListActions();
    void setStatus(const QString &text);

    QString m_current;
    QFont m_mainFont;
    bool m_mainFontSet = false;
    bool m_shown = false;
};
