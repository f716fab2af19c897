#pragma once
// Pieces both template editors share: the font-size menu, the keyword tree
// that inserts placeholders, the wheel and click habits of the text fields,
// and the line breaks of stored texts.
#include <QObject>
#include <QString>
#include <QVector>

#include <functional>

class QLineEdit;
class QMenu;
class QPlainTextEdit;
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

// Ctrl+wheel over `memo` changes its font size; Ctrl+left click in
// `nameEdit` selects its whole text. Lives as long as `owner`.
class EditorHabits : public QObject
{
    Q_OBJECT
public:
    EditorHabits(QPlainTextEdit *memo, QLineEdit *nameEdit, QObject *owner);

signals:
    void FontSizeChanged(int size);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPlainTextEdit *m_memo;
    QLineEdit *m_nameEdit;
};

} // namespace TemplateEditorParts
