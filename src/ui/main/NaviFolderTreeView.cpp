/*
 * Paints the navi folder tree and takes message drops onto it. A private delegate picks each
 * folder's image from the model's image index role, or from the select image role when the row is
 * selected. It bolds folders with unopened messages, draws their count after the name and
 * recolours the node under a drag from the view's drop target and allowed flag. The view sets that
 * target during dragMoveEvent and clears it on leave and on drop. It accepts only drags whose
 * source is the list given to setMessageSource and whose folder the acceptsDrop callback approves.
 */
#include "ui/main/NaviFolderTreeView.h"

#include "core/ThemeIcon.h"

#include "storage/NaviFolderTreeModel.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Folder images by image index: 0 the received root, 1 a folder, 2 an open
// folder (selected), 3 the sent root.
QIcon folderImage(int index)
{
    // From the desktop's icon theme, the bundled pictures where it has none.
    switch (index) {
    case 0: return ThemeIcon::Named(QStringLiteral("go-down"));
    case 2: return ThemeIcon::Named(QStringLiteral("folder-open"));
    case 3: return ThemeIcon::Named(QStringLiteral("go-up"));
    // Index 1 and any index outside 0 to 3 fall to the plain folder picture.
    default: return ThemeIcon::Named(QStringLiteral("folder"));
    }
}

class FolderDelegate : public QStyledItemDelegate
{
public:
    explicit FolderDelegate(NaviFolderTreeView *tree) : QStyledItemDelegate(tree), m_tree(tree) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The selection state decides which image role is read, so a selected folder can show the
        // open-folder picture from the same image table.
        const bool selected = option->state & QStyle::State_Selected;
        option->icon = folderImage(index.data(selected ? NaviFolderTreeModel::SelectImageIndexRole
                                                        : NaviFolderTreeModel::ImageIndexRole).toInt());
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->font.setBold(index.data(NaviFolderTreeModel::UnopenedCountRole).toInt() > 0);
        // Rebuilt after the bold change so the width measurements in sizeHint and paint use the
        // font that is actually drawn.
        option->fontMetrics = QFontMetrics(option->font);
        if (index == m_tree->dropTarget()) {
            // The folder under a drag: highlighted when it takes the messages.
            option->state &= ~QStyle::State_Selected;
            // A refused target gets the button colour with black text, so it looks different both
            // from an accepted target and from a normal selection.
            option->backgroundBrush = m_tree->dropAllowed() ? option->palette.highlight() : option->palette.button();
            option->palette.setColor(QPalette::Text, m_tree->dropAllowed() ? option->palette.color(QPalette::HighlightedText)
                                                                           : QColor(Qt::black));
        }
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const int count = index.data(NaviFolderTreeModel::UnopenedCountRole).toInt();
        // The hint widens by the count text plus 6 pixels; a count of 12 adds the width of "(12)"
        // and 6, so name and count fit together.
        if (count > 0)
            size.rwidth() += option.fontMetrics.horizontalAdvance(countText(count)) + 6;
        return size;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const int count = index.data(NaviFolderTreeModel::UnopenedCountRole).toInt();
        QRect textRect;
        if (count > 0) {
            // The name takes what it needs; the count follows it in navy.
            const QString suffix = countText(count);
            // Four pixels of gap before the count. The item rect is narrowed by the whole suffix
            // width, so any eliding of the name leaves room for it.
            const int suffixWidth = opt.fontMetrics.horizontalAdvance(suffix) + 4;
            opt.rect.setRight(opt.rect.right() - suffixWidth);
            QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
            textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
            const int nameWidth = opt.fontMetrics.horizontalAdvance(opt.text);
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
            painter->save();
            painter->setFont(opt.font);
            painter->setPen(QColor(0, 0, 0x80));
            QRect countRect = textRect;
            // The count starts 4 pixels after the measured end of the name, capped at the text
            // rect's right edge when the name is elided, and runs to the right edge of the
            // unnarrowed rect.
            countRect.setLeft(std::min(textRect.left() + nameWidth, textRect.right()) + 4);
            countRect.setRight(option.rect.right());
            countRect.translate(0, 2);
            painter->drawText(countRect, Qt::AlignLeft | Qt::AlignTop, suffix);
            painter->restore();
            return;
        }
        QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    }

private:
    // The count is shown in parentheses: 5 becomes "(5)".
    static QString countText(int count) { return QLatin1Char('(') + QString::number(count) + QLatin1Char(')'); }
    NaviFolderTreeView *m_tree;
};

} // namespace

NaviFolderTreeView::NaviFolderTreeView(QWidget *parent) : QTreeView(parent)
{
    setHeaderHidden(true);
    setItemDelegate(new FolderDelegate(this));
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    // Drops only, never drags out of the tree. Names are edited only through the platform edit
    // key, not by clicking.
    setDragDropMode(QAbstractItemView::DropOnly);
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The widget font is bold as a whole; the delegate then sets each item's boldness from its
    // unopened count.
    QFont f = font();
    f.setBold(true);
    setFont(f);
}

void NaviFolderTreeView::setDropTarget(const QModelIndex &folder, bool allowed)
{
    // Nothing is repainted when neither the target nor its flag changed, which is the usual case
    // for mouse moves over the same folder.
    if (folder == m_dropTarget && allowed == m_dropAllowed)
        return;
    const QModelIndex before = m_dropTarget;
    m_dropTarget = folder;
    m_dropAllowed = allowed;
    // Only the old and the new node are repainted, so the highlight moves without updating the
    // whole viewport.
    if (before.isValid())
        update(before);
    if (folder.isValid())
        update(folder);
}

void NaviFolderTreeView::dragEnterEvent(QDragEnterEvent *event)
{
    if (m_source && event->source() == m_source)
        event->acceptProposedAction();
    else
        event->ignore();
}

void NaviFolderTreeView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!m_source || event->source() != m_source) {
        event->ignore();
        return;
    }
    const QModelIndex folder = indexAt(event->position().toPoint());
    // An unset acceptsDrop callback refuses every folder.
    const bool allowed = folder.isValid() && acceptsDrop && acceptsDrop(folder);
    setDropTarget(folder, allowed);
    if (allowed) {
        event->setDropAction(Qt::CopyAction);
        // Accepting or ignoring with the folder's rectangle lets Qt keep the answer for moves
        // inside that rectangle.
        event->accept(visualRect(folder));
    } else {
        event->ignore(visualRect(folder));
    }
}

void NaviFolderTreeView::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDropTarget(QModelIndex(), false);
    QTreeView::dragLeaveEvent(event);
}

void NaviFolderTreeView::dropEvent(QDropEvent *event)
{
    const QModelIndex folder = indexAt(event->position().toPoint());
    // The highlight is cleared before any checks, so a refused drop leaves no marked folder
    // behind.
    setDropTarget(QModelIndex(), false);
    // The source and acceptance tests are run again at the drop point instead of relying on the
    // state left by the last move.
    if (!m_source || event->source() != m_source || !folder.isValid() || !acceptsDrop || !acceptsDrop(folder)) {
        event->ignore();
        return;
    }
    // A copy for the drag: the list takes the rows out itself once they are filed.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit messagesDropped(folder);
}

void NaviFolderTreeView::keyPressEvent(QKeyEvent *event)
{
    // While a name is being edited the key goes to the editor, so it deletes text and not the
    // folder.
    if (event->key() == Qt::Key_Delete && state() != QAbstractItemView::EditingState) {
        emit deleteKeyPressed();
        return;
    }
    QTreeView::keyPressEvent(event);
}
