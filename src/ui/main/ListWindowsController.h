#pragma once
// The main window's commands that open a window on the selection of the
// active page: the browser on the auction's page, the auction's messages, the
// seller's auctions, the deleted auctions and the navi search.
#include <QObject>
#include <QString>

#include <functional>

class MainWidgets;
class Session;
class ShellPort;
class TFrameBid;
struct MainWindowSettings;

class ListWindowsController : public QObject
{
    Q_OBJECT
public:
    ListWindowsController(ShellPort &shell, Session &session, MainWidgets &widgets,
                          const MainWindowSettings &settings, QObject *parent);

    std::function<TFrameBid *()> ActiveFrame;   // null on the navi tab
    std::function<int()> NaviFontSize;

    // The chosen row of the active page: auction ID, title, seller ID
    // (empty when there is none).
    struct Choice
    {
        QString aid, title, sellerId, url;
        bool valid = false;
    };
    Choice ChosenRow() const;

    // The browser on the chosen auction's page, modal. `open` shows it
    // (replaced by tests).
    void ShowBrowser();
    void ShowAuctionNaviList();
    // The messages of one auction of `loginId` (a desktop notice opens it).
    void ShowAuctionNaviListOf(const QString &aid, const QString &title, const QString &loginId);
    void ShowSellerAuctions();
    void ShowDeletedList();
    void ShowNaviSearch();

    // The browser window before it is shown: tests look at it instead.
    std::function<void(class TFormBrowser &)> RunBrowser;

private:
    ShellPort &m_shell;
    Session &m_session;
    MainWidgets &m_widgets;
    const MainWindowSettings &m_settings;
};
