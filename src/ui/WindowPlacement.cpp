/*
 * Keeps one tracker object per window, a child found again by its object name, which filters the
 * window's move, resize and state-change events. From them it remembers the bounds the window last
 * had while normal, and hands them to its Settings::WindowPlacementState before a resize or a
 * change out of the normal state. RestoreWindowPlacement creates or reuses the tracker, applies
 * the stored bounds in the normal state and only then the stored state. SaveWindowPlacement hands
 * the tracker's state the current state and contents bounds. Each comes with an overload that
 * reads a fresh IniFile.
 */
#include "ui/WindowPlacement.h"

#include <QEvent>
#include <QResizeEvent>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include <climits>

#include "storage/IniFile.h"

namespace {

// Minimised wins over maximised when both flags are set, and full screen counts as maximised, so
// WindowMinimized|WindowMaximized gives StateMinimized.
int stateValue(Qt::WindowStates s)
{
    if (s & Qt::WindowMinimized)
        return Settings::StateMinimized;
    if (s & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return Settings::StateMaximized;
    return Settings::StateNormal;
}

// Bounds are those of the window's contents, without the frame the window
// manager adds: they stay put when the frame becomes known after the first
// show, so a window opens exactly where it was closed.
Settings::PlacementBounds boundsOf(const QWidget *w)
{
    const QRect g = w->geometry();
    Settings::PlacementBounds b;
    b.left = g.x();
    b.top = g.y();
    b.width = g.width();
    b.height = g.height();
    return b;
}

// Follows one window's geometry and state for its placement.
class PlacementTracker : public QObject
{
public:
    // The tracker is parented to the window, so it is deleted with it; the filter returns false
    // for every event, so the window still handles them all.
    PlacementTracker(QWidget *window, bool isMainWindow)
        : QObject(window), m_window(window), m_state(isMainWindow)
    {
        setObjectName(QStringLiteral("tessaly_placement_tracker"));
        m_lastNormal = boundsOf(window);
        window->installEventFilter(this);
    }

    // Only a direct child with exactly this name counts, so trackerFor finds the tracker made by
    // an earlier Restore or Save.
    static PlacementTracker *of(QWidget *window)
    {
        return window->findChild<PlacementTracker *>(QStringLiteral("tessaly_placement_tracker"),
                                                     Qt::FindDirectChildrenOnly);
    }

    Settings::WindowPlacementState &state() { return m_state; }

    // Called after Restore sets the geometry: the stored bounds become the last normal ones, so a
    // maximise applied right after reports them.
    void restored(const Settings::PlacementBounds &b)
    {
        m_lastNormal = b;
        m_trackedState = Settings::StateNormal;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Resize: {
            const auto *re = static_cast<QResizeEvent *>(event);
            // Resizes while minimised or maximised are not the window's normal size and are not
            // recorded.
            if (stateValue(m_window->windowState()) != Settings::StateNormal)
                break;
            // Reported only when the tracker already had the window as normal and an old size
            // exists; the first resize has an invalid old size. The position comes from the last
            // normal bounds, the size from the event.
            if (m_trackedState == Settings::StateNormal && re->oldSize().isValid()) {
                Settings::PlacementBounds before = m_lastNormal;
                before.width = re->oldSize().width();
                before.height = re->oldSize().height();
                m_state.AboutToResize(Settings::StateNormal, before, re->size().width(), re->size().height());
            }
            m_lastNormal = boundsOf(m_window);
            break;
        }
        case QEvent::Move:
            if (stateValue(m_window->windowState()) == Settings::StateNormal)
                m_lastNormal = boundsOf(m_window);
            break;
        case QEvent::WindowStateChange: {
            const auto *se = static_cast<QWindowStateChangeEvent *>(event);
            const int before = stateValue(se->oldState());
            const int now = stateValue(m_window->windowState());
            // Leaving the normal state changes both dimensions of the
            // window: the bounds it had while normal are the ones to keep.
            if (before == Settings::StateNormal && now != Settings::StateNormal)
                m_state.AboutToResize(Settings::StateNormal, m_lastNormal, INT_MIN, INT_MIN);
            // Only for the main window, and only on entering minimised: the state it left (normal
            // or maximised) is what a close while minimised stores.
            if (m_state.IsMainWindow() && now == Settings::StateMinimized && before != Settings::StateMinimized)
                m_state.SetRememberedState(before);
            m_trackedState = now;
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    QWidget *m_window;
    Settings::WindowPlacementState m_state;
    Settings::PlacementBounds m_lastNormal;
    int m_trackedState = Settings::StateNormal;
};

// isMainWindow counts only when the tracker is created; a later call with false, as from Save,
// keeps the flag of the first call.
PlacementTracker *trackerFor(QWidget *window, bool isMainWindow)
{
    PlacementTracker *t = PlacementTracker::of(window);
    if (!t)
        t = new PlacementTracker(window, isMainWindow);
    return t;
}

} // namespace

void RestoreWindowPlacement(QWidget *window, const QString &section,
                            const Settings::PlacementDefaults &defaults, bool isMainWindow)
{
    IniFile ini;
    RestoreWindowPlacement(ini, window, section, defaults, isMainWindow);
}

void RestoreWindowPlacement(IniFile &ini, QWidget *window, const QString &section,
                            const Settings::PlacementDefaults &defaults, bool isMainWindow)
{
    PlacementTracker *t = trackerFor(window, isMainWindow);
    const auto r = t->state().Restore(ini, section, defaults);
    // Min, max and full-screen flags are cleared first, so setGeometry sets the normal bounds; the
    // stored state is added back afterwards.
    Qt::WindowStates s = window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    window->setWindowState(s);
    window->setGeometry(r.bounds.left, r.bounds.top, r.bounds.width, r.bounds.height);
    // This runs before the state is added back, so the change out of normal reports the restored
    // bounds.
    t->restored(r.bounds);
    if (r.state == Settings::StateMaximized)
        window->setWindowState(s | Qt::WindowMaximized);
    else if (r.state == Settings::StateMinimized)
        window->setWindowState(s | Qt::WindowMinimized);
}

void SaveWindowPlacement(QWidget *window, const QString &section, Settings::PlacementMode mode)
{
    IniFile ini;
    SaveWindowPlacement(ini, window, section, mode);
}

void SaveWindowPlacement(IniFile &ini, QWidget *window, const QString &section, Settings::PlacementMode mode)
{
    PlacementTracker *t = trackerFor(window, false);
    // Passes the current state and contents bounds; the tracker's state also holds the bounds it
    // was given while the window was normal.
    t->state().Save(ini, section, mode, stateValue(window->windowState()), boundsOf(window));
}

void SetRememberedWindowState(QWidget *window, int state)
{
    trackerFor(window, false)->state().SetRememberedState(state);
}
