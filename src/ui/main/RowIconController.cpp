/*
 * Keeps the user icons for won-auction rows and a map from each stored icon path to its index in
 * that list. It builds both icon menus from the registry, hands the icons to the list frames, and
 * writes an icon choice to the database and to the selected rows. BuildIconMenus is the rebuild
 * point: OpenRegistry calls it after the dialog, and it passes the new icons to every frame
 * through GiveIcons. Rows carry both the stored path and an index into the icon list, and the
 * index is recomputed from the path whenever the list changes.
 */
#include "ui/main/RowIconController.h"

#include "core/BidColumns.h"
#include "core/BidListModel.h"
#include "core/Constants.h"
#include "core/UserIcon.h"
#include "storage/BidRowEdits.h"
#include "storage/IniFile.h"
#include "storage/MainWindowSettings.h"
#include "storage/Settings.h"
#include "ui/main/FrameBid.h"
#include "ui/main/MainActions.h"
#include "ui/main/ShellPort.h"
#include "ui/windows/FormIconRegist.h"

#include <QAction>
#include <QMenu>
#include <QSet>

RowIconController::RowIconController(ShellPort &shell, MainActions &actions, const MainWindowSettings &settings,
                                     QObject *parent)
    : QObject(parent), m_shell(shell), m_actions(actions), m_settings(settings)
{
    Ask = [this](const QString &question) { return m_shell.Ask(question); };
    RunRegistry = [](TFormIconRegist &dialog) { return dialog.exec() == QDialog::Accepted; };
}

void RowIconController::BuildIconMenus()
{
    // Both containers are rebuilt from scratch, so indexes from an earlier build no longer hold,
    // and every frame is given the icons again at the end.
    m_icons.clear();
    m_indexOfPath.clear();
    struct Item
    {
        QString label, fullPath, stored;
        int index;
    };
    QList<Item> items;
    for (const Settings::IconEntry &entry : Settings::ReadIconList(IniFile(), QString::fromLatin1(Tessaly::IconKindBid))) {
        const QIcon icon = LoadUserIcon(entry.path);
        // Entries whose picture cannot be loaded are skipped before an index is taken, so the
        // indexes stay contiguous: with A (loads), B (missing), C (loads), A gets 0 and C gets 1.
        if (icon.isNull())
            continue;
        // The map is keyed by the stored form of the path, the same form that rows carry in
        // iconPath.
        const QString stored = Settings::ToStoredIconPath(entry.path);
        m_indexOfPath.insert(stored, int(m_icons.size()));
        items.append({entry.label, entry.path, stored, int(m_icons.size())});
        m_icons.append(icon);
    }
    for (QMenu *menu : {m_actions.PopupMenuBidList_Icon, m_actions.PopupMenuBidListIcon}) {
        menu->clear();
        QAction *none = menu->addAction(QStringLiteral("なし(&A)"));
        // Empty data marks the item that removes the icon; ApplyIcon then stores an empty path and
        // index -1.
        none->setData(QString());
        connect(none, &QAction::triggered, this, [this, none] { ApplyIcon(none); });
        for (const Item &item : items) {
            QAction *a = menu->addAction(m_icons.at(item.index), item.label);
            a->setToolTip(item.fullPath);
            a->setStatusTip(item.fullPath);
            a->setData(item.stored);
            // Each action is captured by its own lambda so that ApplyIcon can read that action's
            // data.
            connect(a, &QAction::triggered, this, [this, a] { ApplyIcon(a); });
        }
    }
    m_actions.PopupMenuBidList_Icon->menuAction()->setEnabled(true);
    if (Frames) {
        for (TFrameBid *frame : Frames())
            GiveIcons(frame);
    }
}

void RowIconController::GiveIcons(TFrameBid *frame) const
{
    frame->setIcons(m_icons, m_indexOfPath);
    frame->model()->updateRows([this](BidListRow &row) {
        // A row whose path is not in the map gets -1; only rows whose index changed are reported
        // as updated.
        const int icon = m_indexOfPath.value(row.iconPath, -1);
        if (icon == row.icon)
            return false;
        row.icon = icon;
        return true;
    });
}

void RowIconController::ApplyIcon(QAction *item)
{
    TFrameBid *frame = ActiveFrame ? ActiveFrame() : nullptr;
    if (!frame || !item)
        return;
    const QList<int> rows = frame->selectedRows();
    if (rows.isEmpty())
        return;
    // A declined confirmation leaves both the database and the rows unchanged.
    if (m_settings.ConfirmationBidListIconChange && !Ask(QStringLiteral("アイコンを変更しますか？")))
        return;
    const QString stored = item->data().toString();
    BidListModel *model = frame->model();
    QVector<QPair<QString, QString>> keys;
    for (int r : rows)
        keys.append({model->row(r).sub[BidColumn::Aid], model->row(r).sub[BidColumn::DisplayId]});
    // The database is written first, and the rows change only when the store succeeded.
    const StoreResult result = BidRowEdits::SetIcon(frame->loginId(), keys, stored);
    if (!result.ok) {
        m_shell.ShowError(QStringLiteral("アイコン"), result.message);
        return;
    }
    // A stored path missing from the map also gives -1.
    const int icon = stored.isEmpty() ? -1 : m_indexOfPath.value(stored, -1);
    const QSet<int> chosen(rows.cbegin(), rows.cend());
    // r is incremented for every row updateRows visits and is matched against the selected row
    // numbers, so only the selected rows change.
    int r = 0;
    model->updateRows([&](BidListRow &row) {
        const bool hit = chosen.contains(r++);
        if (hit) {
            row.icon = icon;
            row.iconPath = stored;
        }
        return hit;
    });
}

void RowIconController::OpenRegistry()
{
    TFormIconRegist dialog(m_shell.DialogParent());
    if (!RunRegistry(dialog))
        return;
    // Rows whose icon was removed lost it in the database too.
    const QStringList removed = dialog.removedBidPaths();
    // Removed paths are cleared from the rows' iconPath; the rebuild below then sets those rows'
    // index to -1 through GiveIcons.
    if (!removed.isEmpty() && Frames) {
        const QSet<QString> gone(removed.cbegin(), removed.cend());
        for (TFrameBid *frame : Frames()) {
            frame->model()->updateRows([&](BidListRow &row) {
                if (!gone.contains(row.iconPath))
                    return false;
                row.iconPath.clear();
                return true;
            });
        }
    }
    // The menus are rebuilt even when nothing was removed, because the registry may have added or
    // changed icons.
    BuildIconMenus();
}
