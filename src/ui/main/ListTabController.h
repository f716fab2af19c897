#pragma once
// The user's list tabs: pages of the page control between the main list and
// the navi tab, each with a list frame of its own, belonging to the logged-in
// account. Reading them when the account changes, adding, renaming and
// deleting (the auctions of a deleted tab go back to the main list), moving
// selected rows to another tab by menu or by dragging them onto a tab, and
// reordering the tabs by dragging one onto another.
//
// The window keeps the register of pages and their first fill; it learns of
// every page added or removed through the hooks below.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>

class MainActions;
class QMimeData;
class QTabWidget;
class QWidget;
class Session;
class ShellPort;
class TFrameBid;

class ListTabController : public QObject
{
    Q_OBJECT
public:
    ListTabController(ShellPort &shell, Session &session, MainActions &actions, QTabWidget *pages,
                      TFrameBid *mainFrame, QObject *parent = nullptr);

    // ---- hooks of the window -------------------------------------------------------
    // A new tab's frame: settings, shared menus, signals, login.
    std::function<void(TFrameBid *)> SetUpFrame;
    // A page joined or left the page control (tag = the tab ID). A page added
    // with listLoaded false is filled on its first activation.
    std::function<void(int tag, QWidget *page, bool listLoaded)> PageAdded;
    std::function<void(int tag)> PageRemoved;
    // The switch to the page that is now active.
    std::function<void()> ContextSwitch;
    std::function<void()> ClearSellerInfo;

    // ---- questions (replaced by tests) --------------------------------------------------
    // A one-line input box; `text` holds the initial text and takes the answer.
    std::function<bool(const QString &title, const QString &label, QString *text)> AskName;
    // An OK/Cancel question with a question icon.
    std::function<bool(const QString &title, const QString &text)> Confirm;

    // ---- commands ----------------------------------------------------------------------
    // ActionTabRead: the tabs of the logged-in account replace those shown;
    // the main list becomes active (the caller runs the context switch).
    void ReadTabs();
    void AddTab();            // ActionTabAdd
    void RenameActiveTab();   // ActionTabReName
    void DeleteActiveTab();   // ActionTabDelete
    // The tab-move menus: the selected rows of the active list go to tab `tag`
    // (0 the main list).
    void MoveSelectedRowsTo(int tag);

    // ---- drops on the tab row (also what the drag events call) --------------------------
    // Rows of the active list dropped on the tab at `index`.
    bool CanDropRowsOn(int index) const;
    bool DropRowsOn(int index);
    // The active tab dropped on the tab at `index`: it takes that place.
    bool CanDropTabOn(int index) const;
    bool DropTabOn(int index);

    // ---- reading ------------------------------------------------------------------------
    QString LoginId() const { return m_loginId; }
    int TagAt(int index) const;
    // The frame of tab `tag` (0 the main list); null when there is none.
    TFrameBid *FrameOf(int tag) const;
    QList<TFrameBid *> UserFrames() const;

    static const char *TabMimeType;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *addPage(const QString &tabId, const QString &name, int index, bool listLoaded);
    void removePage(int index);
    // The active tab's page when it is a user tab, with its ID and name.
    QWidget *activeUserPage(QString *tabId, QString *name) const;
    void rebuildMoveMenus();
    // Asks for a tab name until it is usable; false on Cancel.
    bool askTabName(const QString &title, QString name, const QString &exceptTabId, QString *answer);
    bool acceptsRows(const QMimeData *mime, QObject *source) const;
    void showDropMark(int index);
    void hideDropMark();
    void startTabDrag();

    ShellPort &m_shell;
    Session &m_session;
    MainActions &m_actions;
    QTabWidget *m_pages;
    TFrameBid *m_mainFrame;
    QString m_loginId;      // the account whose tabs are shown
    QWidget *m_dropMark = nullptr;
    QPoint m_pressPos;
    int m_pressIndex = -1;
};
