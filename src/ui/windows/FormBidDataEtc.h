#pragma once
// The data viewer: a read-only list of stored won auctions that the main list
// does not show (the login's deleted auctions, or every auction of one
// seller), with the chosen auction's navi messages and the seller's name and
// mail address. Several may be open; each frees itself when closed.
#include <QHash>
#include <QMainWindow>
#include <QPair>
#include <QString>

#include "storage/BidListQuery.h"
#include "storage/MainWindowSettings.h"
#include "ui/ListUtils.h"

class BidListViewModel;
class NaviListLook;
class NaviMessageListModel;
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QSplitter;
class QTimer;
class QTreeView;

class TFormBidDataEtc : public QMainWindow
{
    Q_OBJECT
public:
    // `sellerId` is used with ViewerRows::OfSeller only.
    TFormBidDataEtc(const QString &loginId, ViewerRows rows, const QString &sellerId, const QString &caption,
                    const MainWindowSettings &settings, int mainFontSize, QWidget *parent = nullptr);

    BidListModel *model() const;
    QTreeView *ListViewBid = nullptr;
    QTreeView *ListViewNavi = nullptr;
    NaviMessageListModel *naviModel() const { return m_naviModel; }
    QLineEdit *EditSellerId = nullptr;
    QLineEdit *EditSellerName = nullptr;
    QLineEdit *EditSellerMail = nullptr;
    QLineEdit *EditBidAid = nullptr;
    QLineEdit *EditBidTitle = nullptr;
    QLineEdit *EditNaviWriter = nullptr;
    QLineEdit *EditNaviSubject = nullptr;
    QLineEdit *EditNaviDate = nullptr;
    QPlainTextEdit *MemoNavi = nullptr;
    QFrame *PanelFind = nullptr;
    QLineEdit *EditFind = nullptr;
    QComboBox *ComboBoxFind = nullptr;
    QLabel *StatusCount = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QAction *ActionExport = nullptr;
    QAction *ActionFind = nullptr;
    QAction *ActionFindNext = nullptr;
    QAction *ActionFindPrevious = nullptr;
    QAction *ActionReload = nullptr;
    ExportPrompts Prompts = DefaultExportPrompts();

    // Reads the rows again ("データ更新").
    void Load();
    // Shows the seller and messages of a row at once (the 50 ms wait skipped).
    void ShowRow(int row);
    void FindNext(bool forward);
    void Export();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    void ShowNaviRow(int row);
    void SortList();

    QString m_loginId;
    ViewerRows m_rows;
    QString m_sellerId;
    MainWindowSettings m_settings;
    int m_mainFontSize;
    bool m_shown = false;
    BidListViewModel *m_model = nullptr;
    NaviMessageListModel *m_naviModel = nullptr;
    NaviListLook *m_naviLook = nullptr;
    QSplitter *m_splitter = nullptr;
    QSplitter *m_naviSplitter = nullptr;
    QTimer *m_rowTimer = nullptr;
    QString m_shownAid;
    // Seller ID -> name and mail address, read once while the window is open.
    QHash<QString, QPair<QString, QString>> m_sellers;
    int m_sortColumn = 0;
    bool m_sortDescending = false;
    int m_naviSortColumn = 0;
    bool m_naviSortDescending = false;
};
