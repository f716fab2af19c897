/*
 * Opens windows on the chosen row of the active page. ChosenRow reads the active frame's pending
 * row when ActiveFrame gives a frame, and otherwise the first selected message of the navi tree.
 * Each Show method passes that choice, the current login ID and the settings to a new window.
 * Windows other than the browser are made with the shell's dialog parent and shown without
 * blocking. The browser is a local object handed to RunBrowser. When NaviFontSize is unset,
 * windows get font size 12.
 */
#include "ui/main/ListWindowsController.h"

#include "core/BidColumns.h"
#include "core/BidListModel.h"
#include "storage/BidListQuery.h"
#include "storage/Database.h"
#include "storage/MainWindowSettings.h"
#include "storage/NaviMessageListModel.h"
#include "ui/main/FrameBid.h"
#include "ui/main/MainWidgets.h"
#include "ui/main/NaviListLook.h"
#include "ui/main/Session.h"
#include "ui/main/ShellPort.h"
#include "ui/windows/FormAuctionNaviList.h"
#include "ui/windows/FormBidDataEtc.h"
#include "ui/windows/FormBrowser.h"
#include "ui/windows/FormFindNavi.h"

#include <QItemSelectionModel>
#include <QTreeView>

ListWindowsController::ListWindowsController(ShellPort &shell, Session &session, MainWidgets &widgets,
                                             const MainWindowSettings &settings, QObject *parent)
    : QObject(parent), m_shell(shell), m_session(session), m_widgets(widgets), m_settings(settings)
{
    // The default runs the dialog modally, so the local browser in ShowBrowser is still alive when
    // it is used; tests replace this to inspect the browser without showing it.
    RunBrowser = [](TFormBrowser &browser) { browser.exec(); };
}

ListWindowsController::Choice ListWindowsController::ChosenRow() const
{
    Choice c;
    // An unset ActiveFrame counts the same as one returning null: the navi tab is treated as the
    // active page.
    if (TFrameBid *frame = ActiveFrame ? ActiveFrame() : nullptr) {
        const int row = frame->pendingRow();
        // A negative pending row means nothing is chosen, so the returned Choice keeps valid false
        // and empty fields.
        if (row < 0)
            return c;
        const BidListRow &r = frame->model()->row(row);
        c.aid = r.sub[BidColumn::Aid];
        c.title = r.sub[BidColumn::Title];
        c.sellerId = r.sub[BidColumn::DisplayId];
        c.url = r.sub[BidColumn::Url];
        c.valid = true;
        return c;
    }
    // The navi tab: its first selected message.
    QTreeView *list = m_widgets.ListViewNavi;
    // The selection can list rows in any order, so the loop takes the smallest row; with rows 5, 2
    // and 7 selected, message 2 is used.
    const QModelIndexList selected = list->selectionModel()->selectedRows();
    auto *look = dynamic_cast<NaviListLook *>(list->model());
    // A model that is not a NaviListLook gives an invalid choice, the same as an empty selection.
    if (selected.isEmpty() || !look)
        return c;
    int first = selected.first().row();
    for (const QModelIndex &i : selected)
        first = std::min(first, i.row());
    const NaviMessageRow &m = look->messages()->message(first);
    c.aid = m.aid;
    c.title = m.title;
    c.sellerId = m.displayId;
    c.valid = true;
    // Navi messages carry no URL, so it is looked up in storage for the current login; a database
    // error leaves the URL empty but the choice still valid.
    try {
        c.url = StoredAuctionUrl(m_session.CurrentLoginId(), m.aid);
    } catch (const Db::DatabaseError &) {
        c.url.clear();
    }
    return c;
}

void ListWindowsController::ShowBrowser()
{
    const Choice c = ChosenRow();
    if (!c.valid)
        return;
    TFormBrowser browser(nullptr);
    browser.StartAddress = c.url;
    browser.ExpansionAuctionId = c.aid;
    browser.TitleText = c.title;
    browser.LoginId = m_session.CurrentLoginId();
    browser.ShowKeywordErrors = m_settings.NaviKeywordErrorMsg;
    RunBrowser(browser);
}

void ListWindowsController::ShowAuctionNaviList()
{
    const Choice c = ChosenRow();
    if (!c.valid)
        return;
    ShowAuctionNaviListOf(c.aid, c.title, m_session.CurrentLoginId());
}

void ListWindowsController::ShowAuctionNaviListOf(const QString &aid, const QString &title, const QString &loginId)
{
    auto *w = new TFormAuctionNaviList(aid, title, loginId, m_settings, NaviFontSize ? NaviFontSize() : 12,
                                       m_shell.DialogParent());
    w->show();
}

void ListWindowsController::ShowSellerAuctions()
{
    const Choice c = ChosenRow();
    // This is the only command here that reports a missing selection; ShowBrowser and
    // ShowAuctionNaviList return silently.
    if (!c.valid) {
        m_shell.AddMessage(QStringLiteral("行を選択してください"));
        return;
    }
    // The seller ID serves both as the viewer's filter and as the start of the window title.
    auto *w = new TFormBidDataEtc(m_session.CurrentLoginId(), ViewerRows::OfSeller, c.sellerId,
                                  c.sellerId + QStringLiteral(" 取引一覧"), m_settings,
                                  NaviFontSize ? NaviFontSize() : 12, m_shell.DialogParent());
    w->show();
}

void ListWindowsController::ShowDeletedList()
{
    // The deleted-auction viewer needs no filter, so it gets an empty string.
    auto *w = new TFormBidDataEtc(m_session.CurrentLoginId(), ViewerRows::Deleted, QString(),
                                  QStringLiteral("落札削除済みデータ"), m_settings, NaviFontSize ? NaviFontSize() : 12,
                                  m_shell.DialogParent());
    w->show();
}

void ListWindowsController::ShowNaviSearch()
{
    auto *w = new TFormFindNavi(m_session.CurrentLoginId(), m_settings, NaviFontSize ? NaviFontSize() : 12,
                                m_shell.DialogParent());
    w->show();
}
