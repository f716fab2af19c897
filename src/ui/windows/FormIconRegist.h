#pragma once
// "落札リスト　アイコン登録": the two lists of the user's icons (won-auction
// rows and navi templates) with their labels, order and use counts. Nothing
// is written before OK; OK writes both lists to setting.ini and lets go of
// the icons that were removed while in use (their records lose the icon), in
// one step: when either cannot be written, neither is, the dialog says why
// and stays open.
#include <QDialog>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QKeyEvent;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

class TFormIconRegist : public QDialog
{
    Q_OBJECT
public:
    enum Page { BidPage = 0, NaviTemplatePage = 1 };

    // Reads both lists and their use counts.
    explicit TFormIconRegist(QWidget *parent = nullptr);

    QTabWidget *PageControl = nullptr;
    QTreeWidget *ListViewBid = nullptr;
    QTreeWidget *ListViewNaviTemplate = nullptr;
    QAction *ActionFileOpen = nullptr;
    QAction *ActionLabelEdit = nullptr;
    QAction *ActionItemDelete = nullptr;
    QAction *ActionItemUp = nullptr;
    QAction *ActionItemDown = nullptr;

    // Adds an icon file to the active page. A file already listed there is
    // ignored; a file that is not a picture is refused with a message
    // (`quiet`: dropped files are only ignored). True when it was added.
    bool AddIconFile(const QString &path, bool quiet = false);
    void DeleteSelected();
    void MoveSelected(int step);   // -1 up, +1 down

    // After OK: the stored paths of won-auction icons that are no longer listed.
    const QStringList &removedBidPaths() const { return m_removed[BidPage]; }

    // Questions and notices; message boxes unless replaced (tests).
    std::function<bool(const QString &question)> AskDeleteUsed;
    std::function<void(const QString &text)> ShowRefusal;
    std::function<void(const QString &text)> ShowFailure;

    void accept() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QTreeWidget *activeList() const;
    void loadPage(Page page, const QString &kind);
    QTreeWidgetItem *appendItem(QTreeWidget *list, const QString &label, int useCount, const QString &fullPath);

    struct OpeningEntry
    {
        QString storedPath;
        int useCount = 0;
    };
    QList<OpeningEntry> m_atOpening[2];
    QStringList m_removed[2];
};
