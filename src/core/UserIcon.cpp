/*
 * Loads a picture file as a 16-by-16 icon and, on failure, puts the reason in *error when the
 * caller gives one. It reads the frames of the file until one is at least 16 pixels wide. When no
 * frame decodes, it asks the reader for a picture rendered at 16 by 16, if the format allows that.
 * The picture is then scaled down, keeping its aspect ratio.
 */
#include "core/UserIcon.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

QIcon LoadUserIcon(const QString &path, QString *error)
{
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        return QIcon();
    };
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("アイコンファイル「%1」が見つかりません。").arg(path));
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    // An icon file holding several sizes: the first picture of 16 pixels or more.
    QImage image;
    do {
        QImage frame = reader.read();
        if (frame.isNull())
            break;
        // The first frame is kept and is replaced only by the first later frame that reaches 16
        // pixels while it does not; frames 8, 32 and 48 wide give the 32 and stop the loop.
        if (image.isNull() || (image.width() < 16 && frame.width() >= 16))
            image = frame;
        if (image.width() >= 16)
            break;
    } while (reader.jumpToNextImage());
    if (image.isNull() && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        // Setting the file name again starts the reader over, after the loop has used up its
        // frames.
        reader.setFileName(path);
        reader.setScaledSize(QSize(16, 16));
        image = reader.read();
    }
    if (image.isNull())
        return fail(QStringLiteral("「%1」は画像として読めないため、アイコンにできません。").arg(path));
    return QIcon(QPixmap::fromImage(
        image.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

QString UserIconFileFilter()
{
    return QStringLiteral("アイコン (*.ico *.png *.svg);;すべてのファイル (*)");
}
