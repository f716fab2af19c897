/*
 * Adds the won list's look on top of BidListModel's rows. data() answers the decoration,
 * background, font and foreground roles itself and passes every other role to the base model. The
 * window sets the public fields.
 */
#pragma once
#include "core/BidListModel.h"
#include "core/StoredColor.h"
#include "storage/Settings.h"

#include <QBrush>
#include <QFont>
#include <QIcon>
#include <QList>

// The won-auction rows plus their look: icons, the even-row stripe, the list
// font, bold rows for unopened messages.
class BidListViewModel : public BidListModel
{
public:
    explicit BidListViewModel(QObject *parent) : BidListModel(parent) { boldFont.setBold(true); }

    QList<QIcon> icons;
    QColor stripe = ColorFromStored(Settings::DefaultStripeColor);
    QFont font;
    QFont boldFont;
    bool hasFont = false;
    QColor textColor;

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const BidListRow &r = m_rows.at(index.row());
        switch (role) {
        case Qt::DecorationRole:
            // Only column 0 gets an icon, and only when the row's index is within the icon list;
            // -1 or a too-large index shows none.
            if (index.column() == 0 && r.icon >= 0 && r.icon < icons.size())
                return icons.at(r.icon);
            return {};
        case Qt::BackgroundRole:
            // Rows 0, 2, 4 and so on get the stripe.
            if (index.row() % 2 == 0)
                return QBrush(stripe);
            return {};
        case Qt::FontRole:
            // A row whose navi-count text contains "(" is bold; this takes precedence over the
            // list font.
            if (r.sub[BidColumn::NaviCount].contains(QLatin1Char('(')))
                return boldFont;
            if (hasFont)
                return font;
            return {};
        case Qt::ForegroundRole:
            if (textColor.isValid())
                return QBrush(textColor);
            return {};
        default:
            return BidListModel::data(index, role);
        }
    }

    void setFont(const QFont &f)
    {
        font = f;
        // The bold font is rebuilt from the new font so the two stay alike.
        boldFont = f;
        boldFont.setBold(true);
        hasFont = true;
    }
};
