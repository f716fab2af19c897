#include "core/ThemeIcon.h"

#include <QFile>
#include <QIconEngine>
#include <QPainter>

#include <optional>

namespace ThemeIcon {

namespace {

QString svgPath(const QString &name)
{
    return QStringLiteral(":/icons/fallback/") + name + QStringLiteral(".svg");
}

// A bundled picture read at its first use: the window makes all its command
// pictures at start, and reading an SVG file costs a parse each, while most
// pictures (those of menus) are not drawn until much later, if ever. At the
// sizes the tool bars draw (20 pixels, 40 at scale 2) the picture comes from
// a PNG drawn from the same SVG when the program was built.
class LazyFileEngine : public QIconEngine
{
public:
    explicit LazyFileEngine(const QString &name) : m_name(name) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        if (const QIcon *drawn = drawnAt(rect.size()))
            drawn->paint(painter, rect, Qt::AlignCenter, mode, state);
        else
            svg().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        if (const QIcon *drawn = drawnAt(size))
            return drawn->pixmap(size, mode, state);
        return svg().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return drawnAt(size) ? size : svg().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return svg().availableSizes(mode, state);
    }
    QString key() const override { return QStringLiteral("ThemeIcon::LazyFileEngine"); }
    QString iconName() override { return QString(); }
    bool isNull() override { return false; }
    QIconEngine *clone() const override { return new LazyFileEngine(m_name); }

private:
    const QIcon &svg()
    {
        if (!m_svg)
            m_svg = QIcon(svgPath(m_name));
        return *m_svg;
    }
    // The picture drawn ahead at that size, if there is one.
    const QIcon *drawnAt(const QSize &size)
    {
        if (size.width() != size.height() || (size.width() != 20 && size.width() != 40))
            return nullptr;
        std::optional<QIcon> &drawn = size.width() == 20 ? m_drawn20 : m_drawn40;
        if (!drawn) {
            const QString path = QStringLiteral(":/icons/fallback/%1/%2.png").arg(size.width()).arg(m_name);
            drawn = QFile::exists(path) ? QIcon(path) : QIcon();
        }
        return drawn->isNull() ? nullptr : &*drawn;
    }

    QString m_name;
    std::optional<QIcon> m_svg;
    std::optional<QIcon> m_drawn20;
    std::optional<QIcon> m_drawn40;
};

} // namespace

QIcon Bundled(const QString &name)
{
    return QFile::exists(svgPath(name)) ? QIcon(new LazyFileEngine(name)) : QIcon();
}

QIcon Named(const QString &name)
{
    // "hicolor" is what a desktop without a theme of its own falls back to:
    // it holds programs' own icons, not those of commands, so it is not asked
    // (reading its large index would cost every start a few milliseconds).
    const QString theme = QIcon::themeName();
    if (theme.isEmpty() || theme == QLatin1String("hicolor"))
        return Bundled(name);
    return QIcon::fromTheme(name, Bundled(name));
}

} // namespace ThemeIcon
