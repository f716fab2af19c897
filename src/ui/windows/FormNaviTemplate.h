#pragma once
// The navi template editor: the template tree on the left (folders and
// templates, ordered by dragging, with icons and a column showing the icon
// each template stores), the editor in the centre (name, the flags a
// successful post sets, subject, text) and the keyword tree on the right,
// whose leaves insert placeholders into the text.
//
// Every change reaches the database at once, through the tree model. The
// window needs no main window: a parent widget (or none) is enough.
#include "ui/windows/TemplateEditorWindow.h"

class QButtonGroup;
class QModelIndex;
class QRadioButton;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class TreeViewNaviTemplate;

class TFormNaviTemplate : public TemplateEditorWindow
{
    Q_OBJECT
public:
    explicit TFormNaviTemplate(QWidget *parent = nullptr);

    QAction *ActionNewFolder = nullptr;  // フォルダ新規作成(&F)

    QTreeView *TreeViewNaviTemplateList = nullptr;
    TreeViewNaviTemplate *TemplateModel = nullptr;
    QMenu *PopupMenuTree = nullptr;
    QMenu *MenuIcon = nullptr;           // アイコン
    QToolButton *ToolButtonNaviFontSize = nullptr;
    QRadioButton *RadioButtonSubjects[4] = {};  // subjects 1 to 4
    QButtonGroup *GroupSubject = nullptr;
    QTreeWidget *TreeViewKeyword = nullptr;

    void ActionNewExecute() override;
    void ActionSaveExecute() override;
    void ActionNewFolderExecute();
    void ActionDeleteExecute() override;
    void ActionRenameExecute() override;
    void LoadTemplate(const QModelIndex &index);
    void SetIconOfSelected(const QString &storedPath);
    void InsertPlaceholder(const QString &placeholder);

protected:
    void FormShow(IniFile &ini) override;
    void FormClose(IniFile &ini) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTree();
    QWidget *buildEditor();
    QWidget *buildKeywordPanel();
    void buildTreeMenu();
    void buildIconMenu();
    void showTreeContextMenu(const QPoint &pos);
    void setSubject(int subject);
    void updateTreeActions();
    QModelIndex selectedNode() const;
    void selectNode(const QModelIndex &index);
};
