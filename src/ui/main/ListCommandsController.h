#pragma once
// The main window's commands on the rows of the active page that leave the
// workflow alone: the incremental find (a list tab's find panel, the navi
// list's find text and field), selecting all rows or the rows of the same
// sellers, copying one cell of the pending row, the CSV export of the shown
// list, and changing or clearing the year of the end time of rows.
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "ui/ListUtils.h"

class MainActions;
class MainWidgets;
class ShellPort;
class TFrameBid;
class QAbstractItemView;
class QWidget;

class ListCommandsController : public QObject
{
    Q_OBJECT
public:
    ListCommandsController(ShellPort &shell, MainActions &actions, MainWidgets &widgets, QObject *parent);

    std::function<TFrameBid *()> ActiveFrame;        // null on the navi tab
    std::function<QAbstractItemView *()> ActiveMessageList;

    // ---- find -----------------------------------------------------------------
    // The navi list's find: its text and field (0 auction ID, 1 title, 2 other
    // party's ID, 3 name, 4 message text).
    QString NaviFindText;
    int NaviFindField = 4;
    // Ctrl+F: a list tab's find panel, or on the navi tab the find dialog.
    void Find();
    // F3 / Shift+F3 on the active page.
    void FindNext(bool forward);
    void FindInNaviList(bool forward);

    // ---- selection and copy ------------------------------------------------------
    // Every row of the focused list, or the whole text of the focused edit.
    void SelectAll();
    void SelectSameSellers();
    // The sub-item the copy command copies, and the command's caption, from
    // the setting (a column caption; "出品者ID" is the seller column).
    void SetCopyColumn(const QString &value);
    int copyColumn() const { return m_copyColumn; }
    void CopyCell(int subItem);
    void CopyPendingCell() { CopyCell(m_copyColumn); }

    // ---- export -------------------------------------------------------------------
    ExportPrompts Prompts = DefaultExportPrompts();
    void ExportBidList();
    void ExportNaviList();

    // ---- end time ----------------------------------------------------------------
    // The year box (title, text shown) -> the answer, or none on Cancel.
    std::function<std::optional<QString>(const QString &title, const QString &text)> AskYear;
    // A yes/no question (title, question) -> OK.
    std::function<bool(const QString &title, const QString &question)> Confirm;
    void ChangeEndYear();
    void ClearEndTime();

private:
    void ReportExport(const ExportResult &result);

    ShellPort &m_shell;
    MainActions &m_actions;
    MainWidgets &m_widgets;
    int m_copyColumn = 0;
};
