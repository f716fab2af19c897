/*
 * Each picture is looked up from the theme once, on its first call, into a function-local static;
 * later calls return that stored icon.
 */
#include "templates/TemplateImages.h"

#include "core/ThemeIcon.h"

namespace TemplateImages {

QIcon Folder()
{
    static const QIcon icon = ThemeIcon::Named(QStringLiteral("folder"));
    return icon;
}

QIcon OpenFolder()
{
    static const QIcon icon = ThemeIcon::Named(QStringLiteral("folder-open"));
    return icon;
}

QIcon Template()
{
    static const QIcon icon = ThemeIcon::Named(QStringLiteral("text-x-generic"));
    return icon;
}

} // namespace TemplateImages
