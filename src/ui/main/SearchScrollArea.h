#pragma once
#include <QScrollArea>

#include <functional>

// The search row's scroller tells the frame its new width.
class SearchScrollArea : public QScrollArea
{
public:
    std::function<void(int)> onResize;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        if (onResize)
            onResize(width());
    }
};
