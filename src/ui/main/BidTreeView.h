#pragma once
#include <QTreeView>

#include <functional>

// The won-auction list view: rows are dragged onto the tabs; when the drag
// ends the list is repainted to remove its traces.
class BidTreeView : public QTreeView
{
public:
    std::function<void()> onDragStart;

protected:
    void startDrag(Qt::DropActions supportedActions) override
    {
        if (onDragStart)
            onDragStart();
        QTreeView::startDrag(supportedActions);
        viewport()->update();
    }
};
