// Draws the bundled SVG command pictures at the sizes the tool bars show them
// (20 pixels, and 40 for a screen at scale 2), so a start reads small PNGs
// instead of drawing each SVG; other sizes are still drawn from the SVG.
//   tessaly-iconrender <output folder> <size>... -- <svg file>...
// writes <output folder>/<size>/<name>.png for every size and file.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const qsizetype split = args.indexOf(QStringLiteral("--"));
    if (args.size() < 4 || split < 2) {
        std::fprintf(stderr, "usage: tessaly-iconrender <output folder> <size>... -- <svg file>...\n");
        return 2;
    }
    const QDir out(args.first());
    for (qsizetype s = 1; s < split; ++s) {
        const int size = args.at(s).toInt();
        out.mkpath(QString::number(size));
        for (qsizetype f = split + 1; f < args.size(); ++f) {
            const QIcon icon(args.at(f));
            const QPixmap picture = icon.pixmap(QSize(size, size));
            const QString target = out.filePath(QStringLiteral("%1/%2.png").arg(size).arg(QFileInfo(args.at(f)).completeBaseName()));
            if (picture.isNull() || !picture.save(target, "PNG")) {
                std::fprintf(stderr, "cannot draw %s at %d pixels\n", qPrintable(args.at(f)), size);
                return 1;
            }
        }
    }
    return 0;
}
