/*
 * Stateless helpers for the template editor windows. The only shared data is the fixed size table;
 * FontSizes and the font menu both read it, so each size and its accelerator key line up by index.
 * The keyword tree stores each placeholder in its leaf, and PlaceholderOf reads it back. The two
 * text converters keep the memo on LF and stored text on CR LF.
 */
#include "ui/windows/TemplateEditorParts.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTreeWidget>

namespace TemplateEditorParts {

const QVector<int> &FontSizes()
{
    static const QVector<int> sizes = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
    return sizes;
}

void FillFontSizeMenu(QMenu *menu, const std::function<void(int)> &apply)
{
    // One accelerator character per size index, 16 characters for the 16 sizes, so index 15 (72)
    // gets 'f'.
    static const char keys[] = "0123456789abcdef";
    for (int i = 0; i < FontSizes().size(); ++i) {
        const int size = FontSizes()[i];
        QAction *a = menu->addAction(QStringLiteral("%1\t(&%2)").arg(size).arg(QLatin1Char(keys[i])));
        // The size is stored in the action's data so a caller can find the action of a given size,
        // for example to check it.
        a->setData(size);
        QObject::connect(a, &QAction::triggered, menu, [apply, size] { apply(size); });
    }
}

int WheelFontSize(int size, bool towardsUser)
{
    // Steps of 2 with no exact cap: towards the user 70 becomes 72, 71 becomes 73, and 72 stays;
    // away from the user 6 becomes 4, 5 becomes 3, and 4 stays.
    if (towardsUser)
        return size > 71 ? size : size + 2;
    return size < 5 ? size : size - 2;
}

void FillKeywordTree(QTreeWidget *tree)
{
    struct Leaf
    {
        const char *caption;
        const char *placeholder;
    };
    struct Group
    {
        const char *caption;
        QVector<Leaf> leaves;
    };
    const QVector<Group> groups = {
        {"出品者", {{"出品者YahooID", "%id%"}, {"出品者氏名", "%name%"}}},
        {"商品", {{"オークションID", "%aid%"}, {"商品名", "%title%"}, {"価格", "%price%"}, {"価格【全角】", "%price_em%"}}},
        {"個人設定", {{"YahooID", "%myid%"}, {"名前", "%myname%"}, {"なまえ", "%myname_kana%"},
                      {"郵便番号", "%mypost%"}, {"住所", "%myadd%"}, {"電話番号", "%mytel%"}, {"メール", "%mymail%"}}},
    };
    tree->clear();
    for (const Group &g : groups) {
        auto *group = new QTreeWidgetItem(tree, {QString::fromUtf8(g.caption)});
        for (const Leaf &l : g.leaves) {
            auto *leaf = new QTreeWidgetItem(group, {QString::fromUtf8(l.caption)});
            // The placeholder goes in UserRole for PlaceholderOf and in the tooltip for the user;
            // group items get no data, so PlaceholderOf returns empty for them.
            leaf->setData(0, Qt::UserRole, QString::fromLatin1(l.placeholder));
            leaf->setToolTip(0, QString::fromLatin1(l.placeholder));
        }
    }
    tree->expandAll();
    tree->scrollToTop();
}

QString PlaceholderOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

QString ToStoredText(const QString &memoText)
{
    QString t = memoText;
    // CR LF is reduced to LF first, so the second replace does not turn an existing CR LF into CR
    // CR LF.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

QString ToMemoText(const QString &storedText)
{
    QString t = storedText;
    // Only CR LF pairs change; a lone CR stays.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

void SelectAllInFocus(QWidget *window)
{
    QWidget *w = QApplication::focusWidget();
    // Does nothing when focus is outside this window or on no widget; other widget types are
    // ignored.
    if (!w || !window->isAncestorOf(w))
        return;
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        edit->selectAll();
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
        memo->selectAll();
}

} // namespace TemplateEditorParts
