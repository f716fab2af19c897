/*
 * Reads and writes a window's Left, Top, Width, Height and WindowState keys through IniFile for
 * WindowPlacementState. Restore seeds the restore bounds from the file, and AboutToResize replaces
 * them while the window is normal. Save writes the restore bounds instead of the live ones
 * whenever the window closes maximised or minimised.
 */
#include "storage/SettingsPlacement.h"

#include "storage/IniFile.h"

namespace Settings {
namespace {

void writeBounds(IniFile &ini, const QString &section, const PlacementBounds &b)
{
    ini.WriteInteger(section, QStringLiteral("Left"), b.left);
    ini.WriteInteger(section, QStringLiteral("Top"), b.top);
    ini.WriteInteger(section, QStringLiteral("Width"), b.width);
    ini.WriteInteger(section, QStringLiteral("Height"), b.height);
}

} // namespace

WindowPlacementState::Restored WindowPlacementState::Restore(const IniFile &ini, const QString &section,
                                                             const PlacementDefaults &defaults)
{
    Restored r;
    r.bounds.left = ini.ReadInteger(section, QStringLiteral("Left"), defaults.bounds.left);
    r.bounds.top = ini.ReadInteger(section, QStringLiteral("Top"), defaults.bounds.top);
    r.bounds.width = ini.ReadInteger(section, QStringLiteral("Width"), defaults.bounds.width);
    r.bounds.height = ini.ReadInteger(section, QStringLiteral("Height"), defaults.bounds.height);
    m_restoreBounds = r.bounds;
    r.state = ini.ReadInteger(section, QStringLiteral("WindowState"), defaults.state);
    // Any other stored value, such as 7 or a negative one, is read as normal.
    if (r.state != StateMinimized && r.state != StateMaximized)
        r.state = StateNormal;
    return r;
}

void WindowPlacementState::AboutToResize(int currentState, const PlacementBounds &current, int newWidth,
                                         int newHeight)
{
    if (currentState != StateNormal)
        return;
    // Returns when either dimension stays the same: going from 800x500 to 1200x500 keeps the
    // earlier restore bounds.
    if (newWidth == current.width || newHeight == current.height)
        return;
    m_restoreBounds = current;
    if (!m_isMainWindow)
        m_rememberedState = StateNormal;
}

void WindowPlacementState::Save(IniFile &ini, const QString &section, PlacementMode mode, int currentState,
                                const PlacementBounds &current) const
{
    // A maximised or minimised window's live bounds are not its normal ones, so the restore bounds
    // are saved instead.
    const PlacementBounds &bounds = currentState != StateNormal ? m_restoreBounds : current;
    if (mode == PlacementMode::StateFirst) {
        ini.WriteInteger(section, QStringLiteral("WindowState"), currentState);
        writeBounds(ini, section, bounds);
        return;
    }
    writeBounds(ini, section, bounds);
    ini.WriteInteger(section, QStringLiteral("WindowState"),
                     currentState == StateMinimized ? m_rememberedState : currentState);
}

} // namespace Settings
