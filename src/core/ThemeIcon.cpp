#include "core/ThemeIcon.h"

#include <QFile>

namespace ThemeIcon {

QIcon Bundled(const QString &name)
{
    const QString path = QStringLiteral(":/icons/fallback/") + name + QStringLiteral(".svg");
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

QIcon Named(const QString &name)
{
    return QIcon::fromTheme(name, Bundled(name));
}

} // namespace ThemeIcon
