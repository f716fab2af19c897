#pragma once
// Window placement in setting.ini (Left, Top, Width, Height, WindowState of a
// window's section), without any widget: the widget adapter in
// ui/WindowPlacement feeds it the window's events.
#include <QString>

class IniFile;

namespace Settings {

// Window states as stored.
enum WindowStateValue { StateNormal = 0, StateMinimized = 1, StateMaximized = 2 };

// How a window writes its placement when it closes.
enum class PlacementMode {
    // WindowState is the state at close: a window closed minimised opens
    // minimised.
    StateFirst,
    // A window closed minimised stores its remembered state instead (normal,
    // or for the main window the state it had before it was minimised).
    RememberedState,
};

struct PlacementBounds
{
    int left = 100;
    int top = 100;
    int width = 800;
    int height = 500;
    bool operator==(const PlacementBounds &o) const
    {
        return left == o.left && top == o.top && width == o.width && height == o.height;
    }
};

struct PlacementDefaults
{
    PlacementBounds bounds;  // 100, 100, 800, 500 unless a window says otherwise
    int state = StateNormal;
};

// What a window keeps in memory between restoring and saving its placement.
class WindowPlacementState
{
public:
    explicit WindowPlacementState(bool isMainWindow = false) : m_isMainWindow(isMainWindow) {}

    struct Restored
    {
        PlacementBounds bounds;
        int state = StateNormal;
    };
    // Reads the placement keys of `section` (the four bounds become the
    // restore bounds) and returns what to apply, bounds first, then state.
    Restored Restore(const IniFile &ini, const QString &section, const PlacementDefaults &defaults);

    // The window, in state `currentState` with bounds `current`, is about to
    // be resized to newWidth x newHeight. When it is normal and both
    // dimensions change, the current bounds become the restore bounds (a
    // maximise or minimise changes both, so the bounds from before it are
    // kept); every window but the main window then remembers state normal.
    void AboutToResize(int currentState, const PlacementBounds &current, int newWidth, int newHeight);

    // The main window sets its remembered state to its state just before it
    // is minimised.
    void SetRememberedState(int state) { m_rememberedState = state; }
    int RememberedState() const { return m_rememberedState; }
    const PlacementBounds &RestoreBounds() const { return m_restoreBounds; }
    bool IsMainWindow() const { return m_isMainWindow; }

    // Writes the placement keys of a window closing in `currentState` with
    // bounds `current`.
    void Save(IniFile &ini, const QString &section, PlacementMode mode, int currentState,
              const PlacementBounds &current) const;

private:
    bool m_isMainWindow;
    PlacementBounds m_restoreBounds;
    int m_rememberedState = StateNormal;
};

} // namespace Settings
