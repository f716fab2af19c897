#pragma once
// The folder tree of the navi tab, on a NaviFolderTreeModel: folder images,
// folders with unopened messages in bold with their count in navy after the
// name, and the drop target for messages dragged out of the message list
// (the node under the mouse shows whether it takes them). What a drop does
// is the controller's business: the view only reports it.
#include <QPersistentModelIndex>
#include <QTreeView>

#include <functional>

class NaviFolderTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit NaviFolderTreeView(QWidget *parent = nullptr);

    // The list whose rows may be dropped here, and whether a folder takes them.
    void setMessageSource(QAbstractItemView *list) { m_source = list; }
    std::function<bool(const QModelIndex &folder)> acceptsDrop;

    // The folder under a drag in progress (for painting); invalid otherwise.
    QModelIndex dropTarget() const { return m_dropTarget; }
    bool dropAllowed() const { return m_dropAllowed; }

signals:
    void messagesDropped(const QModelIndex &folder);
    // The Delete key on a folder.
    void deleteKeyPressed();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setDropTarget(const QModelIndex &folder, bool allowed);

    QAbstractItemView *m_source = nullptr;
    QPersistentModelIndex m_dropTarget;
    bool m_dropAllowed = false;
};
