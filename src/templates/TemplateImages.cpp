#include "templates/TemplateImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace TemplateImages {
namespace {

QPixmap canvas()
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    return p;
}

QIcon folder(bool open)
{
    QPixmap p = canvas();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QColor(0x9a, 0x74, 0x1c));
    g.setBrush(QColor(0xf0, 0xc4, 0x4c));
    g.drawRect(QRectF(1.5, 4.5, 13, 9));     // back
    g.drawRect(QRectF(1.5, 2.5, 5, 2));      // tab
    if (open) {
        QPainterPath flap;
        flap.moveTo(3.5, 7.5);
        flap.lineTo(15.5, 7.5);
        flap.lineTo(13.5, 13.5);
        flap.lineTo(1.5, 13.5);
        flap.closeSubpath();
        g.setBrush(QColor(0xfa, 0xdc, 0x7c));
        g.drawPath(flap);
    }
    return QIcon(p);
}

} // namespace

QIcon Folder()
{
    static const QIcon icon = folder(false);
    return icon;
}

QIcon OpenFolder()
{
    static const QIcon icon = folder(true);
    return icon;
}

QIcon Template()
{
    static const QIcon icon = [] {
        QPixmap p = canvas();
        QPainter g(&p);
        g.setPen(QColor(0x50, 0x60, 0x80));
        g.setBrush(Qt::white);
        g.drawRect(QRectF(2.5, 1.5, 11, 13));
        for (int y = 4; y <= 12; y += 3)
            g.drawLine(QPointF(4.5, y + 0.5), QPointF(11.5, y + 0.5));
        return QIcon(p);
    }();
    return icon;
}

} // namespace TemplateImages
