#pragma once
// The mouse wheel over the message list, the folder tree, the navi list and
// the navi message text: it scrolls the control under the mouse three lines
// per turn, and with Ctrl held over the active message text it steps the
// navi font size. The wheel events of these controls always stop here.
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

class WheelRule : public QObject
{
    Q_OBJECT
public:
    explicit WheelRule(QObject *parent = nullptr) : QObject(parent) {}

    // Watches a control (and its viewport) for the mouse entering, leaving
    // and turning the wheel.
    void Watch(QWidget *control);

    std::function<QWidget *()> ActiveMemo;
    std::function<int()> FontSize;
    // Whether one of the size menu items is checked (an odd size waits for one).
    std::function<bool()> SizeChosen;
    std::function<void(int)> SetFontSize;

    QWidget *Hovered() const { return m_hovered; }
    // FormMouseWheel: delta as Qt reports it (positive away from the user).
    void Turn(int delta, bool ctrl);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QWidget *> m_controls;
    QPointer<QWidget> m_hovered;
};
