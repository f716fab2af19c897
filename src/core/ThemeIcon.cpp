#include "core/ThemeIcon.h"

#include <QFile>
#include <QIconEngine>
#include <QPainter>

#include <optional>

namespace ThemeIcon {

namespace {

// A bundled picture read at its first use: the window makes all its command
// pictures at start, and reading an SVG file costs a parse each, while most
// pictures (those of menus) are not drawn until much later, if ever.
class LazyFileEngine : public QIconEngine
{
public:
    explicit LazyFileEngine(const QString &path) : m_path(path) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QString key() const override { return QStringLiteral("ThemeIcon::LazyFileEngine"); }
    QString iconName() override { return QString(); }
    bool isNull() override { return false; }
    QIconEngine *clone() const override { return new LazyFileEngine(m_path); }

private:
    const QIcon &icon()
    {
        if (!m_icon)
            m_icon = QIcon(m_path);
        return *m_icon;
    }

    QString m_path;
    std::optional<QIcon> m_icon;
};

} // namespace

QIcon Bundled(const QString &name)
{
    const QString path = QStringLiteral(":/icons/fallback/") + name + QStringLiteral(".svg");
    return QFile::exists(path) ? QIcon(new LazyFileEngine(path)) : QIcon();
}

QIcon Named(const QString &name)
{
    return QIcon::fromTheme(name, Bundled(name));
}

} // namespace ThemeIcon
