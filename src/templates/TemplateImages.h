#pragma once
// The small pictures of the template trees: a folder, an open folder and a
// template without an icon of its own, from the desktop's icon theme or the
// pictures bundled with the program (ThemeIcon). Need a QGuiApplication.
#include <QIcon>

namespace TemplateImages {

QIcon Folder();
QIcon OpenFolder();
QIcon Template();

} // namespace TemplateImages
