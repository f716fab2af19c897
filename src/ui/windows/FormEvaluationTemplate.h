#pragma once
// The evaluation template editor: the list of templates on the left, in the
// user's order (dragging or the move buttons reorder it), and the editor on
// the right (name, the flags a successful evaluation sets, rating, comment).
//
// Every change, the order included, reaches the database at once. The window
// needs no main window: a parent widget (or none) is enough.
#include "ui/windows/TemplateEditorWindow.h"

class QComboBox;
class QListWidget;
class QListWidgetItem;

class TFormEvaluationTemplate : public TemplateEditorWindow
{
    Q_OBJECT
public:
    explicit TFormEvaluationTemplate(QWidget *parent = nullptr);

    QAction *ActionMoveUp = nullptr;    // 上に移動(&U)
    QAction *ActionMoveDown = nullptr;  // 下に移動(&D)

    QListWidget *ListBoxSaveName = nullptr;
    QMenu *PopupMenuList = nullptr;
    QComboBox *ComboBoxEvaluation = nullptr;

    void ActionNewExecute() override;
    void ActionSaveExecute() override;
    void ActionDeleteExecute() override;
    void ActionRenameExecute() override;
    void ActionMoveUpExecute();
    void ActionMoveDownExecute();
    void LoadTemplate(QListWidgetItem *item);

protected:
    void FormShow(IniFile &ini) override;

private:
    QWidget *buildList();
    QWidget *buildEditor();
    void moveSelected(int step);
    void storeOrder();
    void updateListActions();
};
