#pragma once
// The look of a navi message list on top of its NaviMessageListModel: the
// row icons (0 unopened, 1 opened, 2 and 3 sent), unopened rows in bold,
// the message text on one line, the list font and text colour, and, where
// wanted, sent rows on a pale background. Views show this; the commands work
// on the model below it.
#include "storage/NaviMessageListModel.h"

#include <QFont>
#include <QIcon>
#include <QIdentityProxyModel>
#include <QList>

class NaviListLook : public QIdentityProxyModel
{
public:
    NaviListLook(NaviMessageListModel *messages, QObject *parent);

    NaviMessageListModel *messages() const { return m_messages; }

    // Images by icon index; the built-in envelopes unless replaced.
    void setIcons(const QList<QIcon> &icons);
    void setListFont(const QFont &font, const QColor &color);
    // Sent rows on the pale orange of the won lists' navi panels.
    void setSentBackground(bool on) { m_sentBackground = on; }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    static QList<QIcon> DefaultIcons();

private:
    NaviMessageListModel *m_messages;
    QList<QIcon> m_icons;
    QFont m_font;
    QFont m_boldFont;
    bool m_hasFont = false;
    QColor m_textColor;
    bool m_sentBackground = false;
};
