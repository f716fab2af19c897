/*
 * Runs the main window's list commands on whichever page is active. The externally set ActiveFrame
 * and ActiveMessageList callbacks decide whether a command works on a won-auction frame or on the
 * navi message list. Find and FindNext hand over to the frame's own find panel when a frame is
 * active; otherwise they search the navi list with the stored NaviFindText and NaviFindField.
 * Copy, select-same-seller and the end-time commands read the frame's BidListModel rows. The
 * end-time commands ask the user through the public AskYear and Confirm callbacks, write through
 * BidRowEdits, and only after a successful write update the model.
 */
#include "ui/main/ListCommandsController.h"

#include "core/BidColumns.h"
#include "core/BidListModel.h"
#include "core/TextUtils.h"
#include "storage/BidRowEdits.h"
#include "ui/main/FrameBid.h"
#include "ui/main/MainActions.h"
#include "ui/main/MainWidgets.h"
#include "ui/main/ShellPort.h"
#include "ui/windows/FormNaviFind.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QPointer>
#include <QSet>
#include <QTreeView>

namespace {

// Posted to the shell when a command needs at least one selected row.
QString chooseRowMessage() { return QStringLiteral("行を選択してください"); }

// Makes `row` the only selected row and the current one, then scrolls to it. Column 0 is enough
// because the Rows flag widens the selection to the whole row. Expects the list to have a model
// and `row` to be in range.
void selectOnly(QAbstractItemView *list, int row)
{
    const QModelIndex index = list->model()->index(row, 0);
    list->selectionModel()->clearSelection();
    list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list->scrollTo(index);
}

// An end time that already starts with a four-digit year.
bool hasYear(const QString &endTime)
{
    // Compiled once, on the first call. Matches only four ASCII digits followed by the year mark
    // at the very start, so a three-digit year, or a year later in the text, does not count.
    static const QRegularExpression withYear(QStringLiteral("^[0-9]{4}年"));
    return withYear.match(endTime).hasMatch();
}

} // namespace

ListCommandsController::ListCommandsController(ShellPort &shell, MainActions &actions, MainWidgets &widgets,
                                               QObject *parent)
    : QObject(parent), m_shell(shell), m_actions(actions), m_widgets(widgets)
{
    // Default year prompt: a one-line box pre-filled with `text`. The optional is empty only on
    // Cancel, so an accepted empty answer still comes back as an empty string.
    AskYear = [this](const QString &title, const QString &text) -> std::optional<QString> {
        bool ok = false;
        const QString answer = QInputDialog::getText(m_shell.DialogParent(), title, QStringLiteral("年数"),
                                                     QLineEdit::Normal, text, &ok);
        if (!ok)
            return std::nullopt;
        return answer;
    };
    // Default question box with OK as the default button. Only OK counts as yes; Cancel or closing
    // the box gives false.
    Confirm = [this](const QString &title, const QString &question) {
        return QMessageBox::question(m_shell.DialogParent(), title, question, QMessageBox::Ok | QMessageBox::Cancel,
                                     QMessageBox::Ok)
            == QMessageBox::Ok;
    };
}

// ---- find -------------------------------------------------------------------------

void ListCommandsController::Find()
{
    // On a list tab only the frame's find panel is toggled, and the navi find dialog is not shown.
    if (TFrameBid *frame = ActiveFrame()) {
        frame->ToggleFindPanel();
        return;
    }
    // The dialog opens with the last text and field. They are stored back only on Accept, so a
    // cancelled dialog keeps the previous search for FindNext.
    TFormNaviFind dialog(m_shell.DialogParent());
    dialog.setFind(NaviFindText, NaviFindField);
    if (dialog.exec() != QDialog::Accepted)
        return;
    NaviFindText = dialog.findText();
    NaviFindField = dialog.findField();
    FindInNaviList(dialog.forward());
}

void ListCommandsController::FindNext(bool forward)
{
    if (TFrameBid *frame = ActiveFrame())
        frame->FindNext(forward);
    else
        FindInNaviList(forward);
}

void ListCommandsController::FindInNaviList(bool forward)
{
    QTreeView *list = m_widgets.ListViewNavi;
    // Nothing to search without a find text or without rows; this also covers a navi list that has
    // no model yet.
    if (NaviFindText.isEmpty() || !list->model() || list->model()->rowCount() == 0)
        return;
    const QModelIndexList selected = list->selectionModel()->selectedRows();
    // `current` ends as the lowest selected row, or -1 when nothing is selected, and is the
    // starting point handed to the search helpers.
    int current = -1;
    for (const QModelIndex &i : selected)
        current = current < 0 ? i.row() : std::min(current, i.row());
    // A stored field outside 0..4 falls back to 0, so a value of 7 searches the auction ID.
    const int field = NaviFindField >= 0 && NaviFindField <= 4 ? NaviFindField : 0;
    // Field 4 is the message text: the search walks the memo and moves the list itself.
    const int column = field == 4 ? NaviMessageSubItem : field;
    // The memo is passed only for the message field. Since the helper then moves the list itself,
    // the selection below is set only when `memo` is null.
    QPlainTextEdit *memo = field == 4 ? m_widgets.MemoNavi : nullptr;
    const int hit = forward ? FindNextInMessages(list, current, column, NaviFindText, memo)
                            : FindPreviousInMessages(list, current, column, NaviFindText, memo);
    // A negative hit means no match and leaves the selection unchanged.
    if (hit >= 0 && !memo)
        selectOnly(list, hit);
}

// ---- selection and copy ---------------------------------------------------------------

void ListCommandsController::SelectAll()
{
    // Only the focused widget is acted on. A combo box has its text selected only when it is
    // editable, that is when it has a line edit.
    QWidget *focus = QApplication::focusWidget();
    if (auto *list = qobject_cast<QAbstractItemView *>(focus))
        list->selectAll();
    else if (auto *edit = qobject_cast<QLineEdit *>(focus))
        edit->selectAll();
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(focus))
        memo->selectAll();
    else if (auto *combo = qobject_cast<QComboBox *>(focus)) {
        if (combo->lineEdit())
            combo->lineEdit()->selectAll();
    }
}

void ListCommandsController::SelectSameSellers()
{
    TFrameBid *frame = ActiveFrame();
    if (!frame)
        return;
    const QList<int> rows = frame->selectedRows();
    if (rows.isEmpty()) {
        m_shell.AddMessage(chooseRowMessage());
        return;
    }
    BidListModel *model = frame->model();
    QSet<QString> sellers;
    // Sellers are compared by the text of the DisplayId sub-item. The set holds each selected
    // row's seller once.
    for (int r : rows)
        sellers.insert(model->row(r).sub[BidColumn::DisplayId]);
    QItemSelection more;
    // Rows that are already selected are skipped, so only new ranges are added. Each range spans
    // column 0 to the last column.
    const QSet<int> already(rows.cbegin(), rows.cend());
    for (int r = 0; r < model->rowCount(); ++r) {
        if (!already.contains(r) && sellers.contains(model->row(r).sub[BidColumn::DisplayId]))
            more.select(model->index(r, 0), model->index(r, model->columnCount() - 1));
    }
    // The pending row stays the current one.
    QItemSelectionModel *selection = frame->listView()->selectionModel();
    // The current index is saved and put back with NoUpdate, so the current row does not move and
    // the selection just made stays untouched.
    const QModelIndex current = selection->currentIndex();
    selection->select(more, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (current.isValid())
        selection->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
}

void ListCommandsController::SetCopyColumn(const QString &value)
{
    // The setting's seller-ID label maps to the seller column's header caption; any other value
    // must equal a header caption exactly.
    const QString caption = value == QStringLiteral("出品者ID") ? QStringLiteral("出品者") : value;
    const QStringList captions = BidListModel::headerCaptions();
    // Columns 1 to 16: neither the caption column nor the URL.
    for (int column = 1; column <= 16 && column < captions.size(); ++column) {
        if (captions.at(column) == caption) {
            // Sub-items start one column after the caption column, so a caption found at column 3
            // makes the command copy sub[2]. If no caption matches, both the stored column and the
            // action text keep their previous values.
            m_copyColumn = column - 1;
            m_actions.ActionCopyBidList->setText(QStringLiteral("コピー【%1】(&C)").arg(value));
            return;
        }
    }
}

void ListCommandsController::CopyCell(int subItem)
{
    TFrameBid *frame = ActiveFrame();
    if (!frame)
        return;
    const int row = frame->pendingRow();
    // Nothing is copied when there is no pending row (negative) or when the sub-item is outside
    // 0..SubCount-1.
    if (row < 0 || subItem < 0 || subItem >= BidColumn::SubCount)
        return;
    QApplication::clipboard()->setText(frame->model()->row(row).sub[size_t(subItem)]);
}

// ---- export --------------------------------------------------------------------------

void ListCommandsController::ReportExport(const ExportResult &result)
{
    // On success the result message is only posted. On failure an error box is shown and a fixed
    // failure line is posted as well.
    if (result.ok) {
        m_shell.AddMessage(result.message);
        return;
    }
    m_shell.ShowError(QStringLiteral("ファイル保存エラー"), result.message);
    m_shell.AddMessage(QStringLiteral("エクスポート失敗('・ω・`)"));
}

void ListCommandsController::ExportBidList()
{
    // Does nothing on the navi tab, where ActiveFrame gives null.
    if (TFrameBid *frame = ActiveFrame())
        ReportExport(ExportListCsv(frame->listView(), true, QStringLiteral("落札データ"), Prompts));
}

void ListCommandsController::ExportNaviList()
{
    // Does nothing when no message list is active.
    if (QAbstractItemView *list = ActiveMessageList())
        ReportExport(ExportListCsv(list, true, QStringLiteral("ナビデータ"), Prompts));
}

// ---- end time ---------------------------------------------------------------------------

void ListCommandsController::ChangeEndYear()
{
    TFrameBid *frame = ActiveFrame();
    if (!frame)
        return;
    // The prompt repeats, pre-filled with the last answer, until the answer is exactly four
    // characters that pass IsAllDigits, or until Cancel; for example "12" or "20x5" is asked
    // again.
    std::optional<QString> year = AskYear(QStringLiteral("年数を入力してください(西暦半角4桁)"), QString());
    while (year && !(year->size() == 4 && IsAllDigits(*year)))
        year = AskYear(QStringLiteral("半角4桁の数値ではありません。再入力してください"), *year);
    if (!year)
        return;

    // The chosen deals are taken before the questions: a list read again
    // meanwhile (a download ending) must not change which deals are written.
    struct Chosen
    {
        // Plain copies rather than references into the model, because the model may be re-read
        // while the question boxes are open.
        QString aid, title, endTime;
    };
    const QString loginId = frame->loginId();
    // The QPointer becomes null if the frame is destroyed during the questions. Together with the
    // saved login ID, it shows afterwards whether the page went away or now shows another account.
    const QPointer<TFrameBid> guard(frame);
    QVector<Chosen> chosen;
    for (int r : frame->selectedRows()) {
        const BidListRow &row = frame->model()->row(r);
        chosen.append({row.sub[BidColumn::Aid], row.sub[BidColumn::Title], row.sub[BidColumn::EndTime]});
    }
    QVector<QPair<QString, QString>> changes;
    for (const Chosen &c : chosen) {
        QString changed;
        // When a year is already there, the user is asked per row. The first five characters (four
        // digits and the year mark) are replaced, and declined rows are skipped. Without a year,
        // the new year and the year mark are put in front of the whole text.
        if (hasYear(c.endTime)) {
            if (!Confirm(QStringLiteral("年数変更確認"), QStringLiteral("【%1】\r\n年数を変更しますか？").arg(c.title)))
                continue;
            changed = *year + QStringLiteral("年") + c.endTime.mid(5);
        } else {
            changed = *year + QStringLiteral("年") + c.endTime;
        }
        changes.append({c.aid, changed});
    }
    if (changes.isEmpty() || !guard || guard->loginId() != loginId)
        return;   // the list went or shows another account now
    // Storage is written first and the model only on success, so a failed write leaves the list
    // showing the old end times.
    const StoreResult stored = BidRowEdits::SetEndTimes(loginId, changes);
    if (!stored.ok) {
        m_shell.ShowError(QStringLiteral("終了日時"), stored.message);
        return;
    }
    for (const auto &change : changes)
        frame->model()->setSubItems({change.first}, {BidColumn::EndTime}, change.second);
}

void ListCommandsController::ClearEndTime()
{
    TFrameBid *frame = ActiveFrame();
    if (!frame)
        return;
    const QString loginId = frame->loginId();
    const QPointer<TFrameBid> guard(frame);
    QVector<QPair<QString, QString>> changes;
    for (int r : frame->selectedRows())
        changes.append({frame->model()->row(r).sub[BidColumn::Aid], QString()});
    if (changes.isEmpty())
        return;
    // The guard is checked after the question because the frame may have closed, or switched
    // login, while the box was open.
    if (!Confirm(QStringLiteral("終了日時クリア確認"), QStringLiteral("選択行の終了日時をクリアしますか？"))
        || !guard || guard->loginId() != loginId)
        return;
    const StoreResult stored = BidRowEdits::SetEndTimes(loginId, changes);
    if (!stored.ok) {
        m_shell.ShowError(QStringLiteral("終了日時"), stored.message);
        return;
    }
    // The end-time refresh reads them from the site again.
    QSet<QString> cleared;
    for (const auto &change : changes) {
        cleared.insert(change.first);
        // Each cleared auction ID is handed to the frame's list of missing end times.
        frame->appendMissingEndTime(change.first);
    }
    // One call clears the end-time column for all cleared IDs together.
    frame->model()->setSubItems(cleared, {BidColumn::EndTime}, QString());
}
