/*
 * Keeps one hover pointer from the Enter, Leave and Wheel events of each watched control and of
 * its scroll-area viewport. Turn() then either scrolls the hovered scroll area or, with Ctrl held,
 * steps the navi font size through the callbacks. Wheel events reaching a watched control are
 * always consumed, even when they have no vertical delta.
 */
#include "ui/main/WheelRule.h"

#include "storage/MainWindowSettings.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>

void WheelRule::Watch(QWidget *control)
{
    m_controls.append(control);
    control->installEventFilter(this);
    // The viewport is watched too, because a scroll area's mouse and wheel events arrive on its
    // viewport.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(control))
        area->viewport()->installEventFilter(this);
}

bool WheelRule::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Enter && type != QEvent::Leave && type != QEvent::Wheel)
        return QObject::eventFilter(watched, event);
    QWidget *control = nullptr;
    // The watched object, either the control itself or its viewport, is mapped back to the control
    // that was registered.
    for (QWidget *w : std::as_const(m_controls)) {
        auto *area = qobject_cast<QAbstractScrollArea *>(w);
        if (watched == w || (area && watched == area->viewport()))
            control = w;
    }
    if (!control)
        return QObject::eventFilter(watched, event);
    if (type == QEvent::Enter) {
        m_hovered = control;
    } else if (type == QEvent::Leave) {
        // Only the control's own Leave clears the hover; leaving just its viewport keeps it.
        if (watched == control && m_hovered == control)
            m_hovered = nullptr;
    } else {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // A wheel event also sets the hover, so scrolling works even if no Enter arrived.
        m_hovered = control;
        const int delta = wheel->angleDelta().y();
        if (delta != 0)
            Turn(delta, wheel->modifiers() & Qt::ControlModifier);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void WheelRule::Turn(int delta, bool ctrl)
{
    if (!m_hovered)
        return;
    const bool towardsUser = delta <= 0;
    if (ctrl) {
        // Ctrl-wheel acts only over the active message text and only when all three font callbacks
        // are set. In every other case it does nothing, not even scroll.
        if (ActiveMemo && m_hovered == ActiveMemo() && FontSize && SetFontSize) {
            const int size = FontSize();
            const int next = MainSettings::NextNaviFontSize(size, towardsUser);
            // A size the menu does not offer is left alone until one is chosen.
            if (next != size && (!SizeChosen || SizeChosen()))
                SetFontSize(next);
        }
        return;
    }
    auto *area = qobject_cast<QAbstractScrollArea *>(m_hovered.data());
    if (!area)
        return;
    QScrollBar *bar = area->verticalScrollBar();
    // Example: a delta of -120 with a single step of 20 moves the value from 100 to 160; a delta
    // of +120 moves it to 40.
    bar->setValue(bar->value() + (towardsUser ? 3 : -3) * bar->singleStep());
}
