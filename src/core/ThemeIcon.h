#pragma once
// Pictures of commands and tree nodes. The desktop's icon theme comes first,
// by freedesktop icon name, so the program looks like the rest of the
// desktop; where the theme has no such icon, or the desktop has no theme, the
// copy bundled with the program stands in (also where the desktop names no
// theme but the common "hicolor" one). The bundled pictures are SVG and
// stay sharp at any screen scale.
#include <QIcon>
#include <QString>

namespace ThemeIcon {

// The theme's icon of that name, else the bundled one (null only for a name
// the program carries no picture of).
QIcon Named(const QString &name);

// The bundled picture alone, without asking the theme.
QIcon Bundled(const QString &name);

} // namespace ThemeIcon
