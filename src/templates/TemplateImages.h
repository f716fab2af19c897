#pragma once
// The small pictures of the template trees: a folder, an open folder and a
// template without an icon of its own. Drawn, not loaded, so every tree has
// them without image files. Need a QGuiApplication.
#include <QIcon>

namespace TemplateImages {

QIcon Folder();
QIcon OpenFolder();
QIcon Template();

} // namespace TemplateImages
