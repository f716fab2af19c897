/*
 * Decorates a NaviMessageListModel through an identity proxy. Every role passes through except a
 * few that it derives from the source row: the message column's display text, the first column's
 * icon, and font, background and foreground. Icons and the list font can be replaced at run time,
 * and each of those setters emits dataChanged over the existing rows so views repaint.
 * setSentBackground emits nothing, so its flag is seen at the next data call.
 */
#include "ui/main/NaviListLook.h"

#include "core/StoredColor.h"

#include <QBrush>
#include <QPainter>
#include <QPixmap>

namespace {

// Pale orange behind sent messages (stored colour 14544639).
const qint64 SentBackground = 14544639;

// Drawn at one and at two times the size, so that it stays sharp on a
// screen scaled by two.
QIcon envelope(const QColor &fill, const QColor &border, bool filled)
{
    QIcon icon;
    // Each pass draws the same 16-unit picture into a 16- or 32-pixel pixmap, scaled so the
    // drawing coordinates stay unchanged.
    for (int scale : {1, 2}) {
        QPixmap pm(16 * scale, 16 * scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        QPen pen(border);
        pen.setWidthF(1.0);
        p.setPen(pen);
        p.setBrush(filled ? QBrush(fill) : QBrush(Qt::NoBrush));
        // Half-pixel coordinates put the one-pixel pen on pixel centres, so the antialiased
        // outline stays crisp.
        p.drawRect(QRectF(2.5, 4.5, 11, 8));
        // Two lines from the top corners meet in the middle and form the flap.
        p.drawLine(QPointF(2.5, 4.5), QPointF(8, 9.5));
        p.drawLine(QPointF(13.5, 4.5), QPointF(8, 9.5));
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace

NaviListLook::NaviListLook(NaviMessageListModel *messages, QObject *parent)
    : QIdentityProxyModel(parent), m_messages(messages), m_icons(DefaultIcons())
{
    setSourceModel(messages);
    m_boldFont.setBold(true);
}

QList<QIcon> NaviListLook::DefaultIcons()
{
    // Icon indexes 2 and 3 share one sent envelope. Index 0 is filled and index 1 is only an
    // outline.
    const QIcon sent = envelope(QColor(170, 210, 255), QColor(40, 90, 160), true);
    return {envelope(QColor(255, 220, 120), QColor(160, 100, 0), true),
            envelope(QColor(), QColor(120, 120, 120), false), sent, sent};
}

void NaviListLook::setIcons(const QList<QIcon> &icons)
{
    m_icons = icons;
    // An empty model is skipped because rowCount() - 1 would give an invalid bottom index. Only
    // the icon column's decoration role is reported.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

void NaviListLook::setListFont(const QFont &font, const QColor &color)
{
    m_font = font;
    m_boldFont = font;
    m_boldFont.setBold(true);
    m_hasFont = true;
    m_textColor = color;
    // All cells are reported because the font and the colour apply to every column.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QVariant NaviListLook::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole: {
        // A row shows the message on one line; the text below shows it whole.
        const int messageColumn = m_messages->layout() == NaviMessageListModel::FolderLayout ? 7 : 4;
        if (index.column() != messageColumn)
            return QIdentityProxyModel::data(index, role);
        QString text = m_messages->message(row).message;
        // Windows line ends are replaced first, so "a\r\nb" becomes "a b" with one space, not two.
        text.replace(QLatin1String("\r\n"), QLatin1String(" "));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return text;
    }
    case Qt::DecorationRole: {
        if (index.column() != 0)
            return {};
        const int icon = m_messages->iconIndex(row);
        // An index outside the icon list, including a negative one, gives no icon instead of
        // failing.
        return icon >= 0 && icon < m_icons.size() ? QVariant(m_icons.at(icon)) : QVariant();
    }
    case Qt::FontRole:
        // Unopened rows are bold even before setListFont, through the default font made bold in
        // the constructor.
        if (m_messages->message(row).unopened())
            return m_boldFont;
        // Until setListFont is called, the view's own font is used.
        return m_hasFont ? QVariant(m_font) : QVariant();
    case Qt::BackgroundRole:
        if (m_sentBackground && !m_messages->message(row).received)
            return QBrush(ColorFromStored(SentBackground));
        return {};
    case Qt::ForegroundRole:
        return m_textColor.isValid() ? QVariant(QBrush(m_textColor)) : QVariant();
    default:
        return QIdentityProxyModel::data(index, role);
    }
}
