#pragma once
// Saving and restoring a window's placement (Left, Top, Width, Height,
// WindowState of its settings section).
//
// RestoreWindowPlacement, called from the window's show handler before its
// other keys are read, applies the stored bounds and state and starts
// following the window's moves, resizes and state changes, so that a window
// closed maximised or minimised stores the bounds it had while normal.
// SaveWindowPlacement, called from the close handler, writes the keys in the
// window's mode. The stored bounds are those of the window's contents (the
// frame the window manager draws around it is not counted).
#include <QString>

#include "storage/SettingsPlacement.h"

class IniFile;
class QWidget;

// `isMainWindow`: the main window remembers, when it is minimised, the state
// it had before (normal or maximised) and opens in that state again after a
// close while minimised; other windows remember normal.
void RestoreWindowPlacement(QWidget *window, const QString &section,
                            const Settings::PlacementDefaults &defaults = Settings::PlacementDefaults(),
                            bool isMainWindow = false);
void RestoreWindowPlacement(IniFile &ini, QWidget *window, const QString &section,
                            const Settings::PlacementDefaults &defaults = Settings::PlacementDefaults(),
                            bool isMainWindow = false);

void SaveWindowPlacement(QWidget *window, const QString &section, Settings::PlacementMode mode);
void SaveWindowPlacement(IniFile &ini, QWidget *window, const QString &section, Settings::PlacementMode mode);

// Sets the state a window closed while minimised stores in the
// remembered-state mode (the main window calls it before it minimises when it
// handles minimising itself, e.g. into the notification area).
void SetRememberedWindowState(QWidget *window, int state);
