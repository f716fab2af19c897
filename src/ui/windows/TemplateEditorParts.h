#pragma once
// Small pieces of the template editors: the font-size menu and the wheel
// rule, the keyword tree that inserts placeholders, the line breaks of stored
// texts and "select all".
#include <QString>
#include <QVector>

#include <functional>

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace TemplateEditorParts {

// The memo font sizes offered: 8, 9, 10, 11, 12, 14, ... 72.
const QVector<int> &FontSizes();
// One item per size, captioned "size\t(&0)" .. "(&f)"; choosing one calls
// `apply` with the size.
void FillFontSizeMenu(QMenu *menu, const std::function<void(int)> &apply);

// Ctrl and the wheel over a memo: towards the user 2 points larger unless
// the size is already above 71, away 2 points smaller unless it is already
// below 5.
int WheelFontSize(int size, bool towardsUser);

// The keyword tree: groups "出品者", "商品", "個人設定" with one leaf per
// placeholder; a leaf carries its placeholder in Qt::UserRole.
void FillKeywordTree(QTreeWidget *tree);
// The placeholder of a keyword leaf, empty for a group.
QString PlaceholderOf(const QTreeWidgetItem *item);

// Stored texts keep line breaks as CR LF, as the site's forms send them; the
// memo works with LF.
QString ToStoredText(const QString &memoText);
QString ToMemoText(const QString &storedText);

// Selects all text of the focused line edit or memo inside `window`.
void SelectAllInFocus(QWidget *window);

} // namespace TemplateEditorParts
