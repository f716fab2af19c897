/*
 * Builds a vertical splitter with a sortable message list above read-only details. A NaviListLook
 * wraps the NaviMessageListModel for the view, and the details read the model directly. Selection
 * and current-row changes restart a 50 ms single-shot timer, whose timeout shows the current row
 * in the fields and memo, so a burst of changes fills them once. Sort and ColumnClick keep the
 * model order and the header indicator together. ReadLayout and WriteLayout move the splitter
 * size, column widths, sort keys and memo font size to and from an IniFile section.
 */
#include "ui/windows/NaviHitsPane.h"

#include "storage/IniFile.h"
#include "storage/NaviMessageListModel.h"
#include "ui/ListUtils.h"
#include "ui/main/NaviListLook.h"

#include <QAction>
#include <QFormLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>


// m_settings is a reference that must outlive the pane; the copy action reads its number flags at
// each copy, so later changes to them apply.
NaviHitsPane::NaviHitsPane(const MainWindowSettings &settings, QWidget *parent)
    : QWidget(parent), m_settings(settings)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Vertical, this);
    layout->addWidget(m_splitter);

    m_model = new NaviMessageListModel(NaviMessageListModel::FolderLayout, this);
    m_look = new NaviListLook(m_model, this);
    m_look->setSentBackground(true);
    m_look->setListFont(RecordFont(settings.ListViewNaviFont, settings.ListViewNaviFont.size),
                        StoredColor(settings.ListViewNaviFont.color));
    m_list = NewReportList(m_splitter, "ListViewNavi");
    m_list->setModel(m_look);
    // NewReportList makes the header sections clickable; a click goes to ColumnClick.
    connect(m_list->header(), &QHeaderView::sectionClicked, this, &NaviHitsPane::ColumnClick);

    auto *lower = new QWidget(m_splitter);
    auto *lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    auto *form = new QFormLayout;
    EditAid = AddReadOnlyField(form, QStringLiteral("ID："));
    EditTitle = AddReadOnlyField(form, QStringLiteral("商品名："));
    EditWriter = AddReadOnlyField(form, QStringLiteral("投稿者："));
    EditSubject = AddReadOnlyField(form, QStringLiteral("件名："));
    EditDate = AddReadOnlyField(form, QStringLiteral("投稿日時："));
    lowerLayout->addLayout(form);
    m_memo = new QPlainTextEdit(lower);
    m_memo->setObjectName(QStringLiteral("MemoNavi"));
    m_memo->setReadOnly(true);
    ApplyMemoFont(m_memo, settings.MemoNaviFont);
    lowerLayout->addWidget(m_memo, 1);
    // The list keeps its height when the pane resizes, and the details part takes the extra space.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);

    // Copy from the message with the number rules of the settings.
    m_memo->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *copy = new QAction(QStringLiteral("コピー(&C)"), m_memo);
    copy->setShortcut(QKeySequence::Copy);
    // The widget-shortcut context makes the copy key act only while the memo has focus.
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, [this] {
        CopyMemoSelection(m_memo, m_settings.NaviCopyNumberCommaHalf, m_settings.NaviCopyNumberCommaDelete);
    });
    auto *all = new QAction(QStringLiteral("全て選択(&A)"), m_memo);
    connect(all, &QAction::triggered, m_memo, &QPlainTextEdit::selectAll);
    m_memo->addActions({copy, all});

    // start() restarts a running timer, so only the last change within 50 ms is shown. The timeout
    // shows the current index rather than the selection, and an invalid index gives -1, which
    // clears the details.
    m_showTimer = new QTimer(this);
    m_showTimer->setSingleShot(true);
    m_showTimer->setInterval(50);
    connect(m_showTimer, &QTimer::timeout, this, [this] {
        const QModelIndex current = m_list->currentIndex();
        ShowRow(current.isValid() ? current.row() : -1);
    });
    // Both signals are needed: moving the current row with the keyboard can leave the selection as
    // it was.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &NaviHitsPane::SelectionChanged);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, &NaviHitsPane::SelectionChanged);
}

QLineEdit *NaviHitsPane::AddReadOnlyField(QFormLayout *form, const QString &label)
{
    auto *edit = new QLineEdit;
    edit->setReadOnly(true);
    form->addRow(label, edit);
    return edit;
}

QTreeView *NaviHitsPane::NewReportList(QWidget *parent, const char *name)
{
    auto *list = new QTreeView(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->header()->setSectionsClickable(true);
    list->header()->setSortIndicatorShown(true);
    return list;
}

// With no selection the pending show is stopped, and the details keep the last message shown
// instead of clearing.
void NaviHitsPane::SelectionChanged()
{
    if (m_list->selectionModel()->hasSelection())
        m_showTimer->start();
    else
        m_showTimer->stop();
}

// Any row outside the model, -1 included, clears all five fields and the memo. The writer field
// falls back to displayId when writeId is empty.
void NaviHitsPane::ShowRow(int row)
{
    if (row < 0 || row >= m_model->rowCount()) {
        for (QLineEdit *e : {EditAid, EditTitle, EditWriter, EditSubject, EditDate})
            e->clear();
        m_memo->clear();
        return;
    }
    const NaviMessageRow &r = m_model->message(row);
    EditAid->setText(r.aid);
    EditTitle->setText(r.title);
    EditWriter->setText(r.writeId.isEmpty() ? r.displayId : r.writeId);
    EditSubject->setText(r.subject);
    EditDate->setText(r.writeDate);
    m_memo->setPlainText(r.message);
}

// The model itself is sorted, and the header indicator is set to match; the current row is then
// scrolled back into view.
void NaviHitsPane::Sort()
{
    m_model->sort(m_sortColumn, m_sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    m_list->header()->setSortIndicator(m_sortColumn, m_sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    if (m_list->currentIndex().isValid())
        m_list->scrollTo(m_list->currentIndex());
}

// A click on the sort column flips the direction; a click on another column takes that column and
// keeps the direction. With column 2 ascending, clicking 2 gives descending, and then clicking 4
// gives 4 descending.
void NaviHitsPane::ColumnClick(int column)
{
    if (column == m_sortColumn)
        m_sortDescending = !m_sortDescending;
    else
        m_sortColumn = column;
    Sort();
}

// The lower part gets the rest of the pane's height but at least 100: with a height of 500 and the
// default 200, the sizes are {200, 300}; with 250, they are {200, 100}. Column widths default to
// 120, and an out-of-range sort column becomes 0. Only a stored 1 means descending. The list is
// not resorted here.
void NaviHitsPane::ReadLayout(const IniFile &ini, const QString &section, const QString &listHeightKey,
                              const QString &sortColumnKey, int mainFontSize)
{
    const int listHeight = ini.ReadInteger(section, listHeightKey, 200);
    m_splitter->setSizes({listHeight, std::max(100, height() - listHeight)});
    for (int c = 0; c < m_look->columnCount(); ++c)
        m_list->setColumnWidth(c, ini.ReadInteger(section, QStringLiteral("ListViewNaviColWidth%1").arg(c), 120));
    m_sortColumn = ini.ReadInteger(section, sortColumnKey, 0);
    if (m_sortColumn < 0 || m_sortColumn >= m_look->columnCount())
        m_sortColumn = 0;
    m_sortDescending = ini.ReadInteger(section, QStringLiteral("SortTypeNavi"), 0) == 1;
    // The memo size comes from the section only when sizes are kept per window, and otherwise from
    // the main font size; setFontSize ignores a value of 0 or below.
    setFontSize(m_settings.NaviFontSizeIndividualPreservation
                    ? ini.ReadInteger(section, QStringLiteral("NaviMessageFontSize"), 9)
                    : mainFontSize);
}

// The list's own height is written, which is what ReadLayout gives the splitter's first part.
void NaviHitsPane::WriteLayout(IniFile &ini, const QString &section, const QString &listHeightKey,
                               const QString &sortColumnKey) const
{
    ini.WriteInteger(section, listHeightKey, m_list->height());
    for (int c = 0; c < m_look->columnCount(); ++c)
        ini.WriteInteger(section, QStringLiteral("ListViewNaviColWidth%1").arg(c), m_list->columnWidth(c));
    ini.WriteInteger(section, sortColumnKey, m_sortColumn);
    ini.WriteInteger(section, QStringLiteral("SortTypeNavi"), m_sortDescending ? 1 : 0);
    // The memo size is written only when sizes are kept per window, matching what ReadLayout
    // reads.
    if (m_settings.NaviFontSizeIndividualPreservation)
        ini.WriteInteger(section, QStringLiteral("NaviMessageFontSize"), fontSize());
}

// pointSize() is -1 for a font sized in pixels; setFontSize would ignore that value.
int NaviHitsPane::fontSize() const
{
    return m_memo->font().pointSize();
}

void NaviHitsPane::setFontSize(int size)
{
    if (size <= 0)
        return;
    QFont f = m_memo->font();
    f.setPointSize(size);
    m_memo->setFont(f);
}

// Each size gets the accelerator at its index: 8 gets "0", 12 gets "4" and 72 gets "f". Since
// accelerators.at(i) is indexed by position, the size list must not grow past the sixteen
// characters.
QMenu *NaviHitsPane::CreateFontSizeMenu(QWidget *parent)
{
    auto *menu = new QMenu(QStringLiteral("ナビフォントサイズ(&F)"), parent);
    const QList<int> sizes = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
    const QString accelerators = QStringLiteral("0123456789abcdef");
    for (int i = 0; i < sizes.size(); ++i) {
        const int size = sizes.at(i);
        QAction *item = menu->addAction(QStringLiteral("%1\t(&%2)").arg(size).arg(accelerators.at(i)));
        connect(item, &QAction::triggered, this, [this, size] { setFontSize(size); });
    }
    return menu;
}
