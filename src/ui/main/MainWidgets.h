#pragma once
// The widgets of the main window below the tool bars: the seller panel, the
// template side bar, the page control with the main list tab and the navi tab,
// the message list and the six-panel status bar with its two progress bars.
// Built once; the window and its parts reach the controls through here.
#include <QObject>

#include "ui/main/SellerPanel.h"

class MainActions;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMainWindow;
class QPlainTextEdit;
class QProgressBar;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QWidget;
class NaviFolderTreeView;
class TFrameBid;

class MainWidgets : public QObject
{
    Q_OBJECT
public:
    // Page tags of PageControlMain.
    static constexpr int MainTabTag = 0;
    static constexpr int NaviTabTag = -1;

    MainWidgets(QMainWindow *window, MainActions &actions);

    SellerPanel *PanelDisplayInfo = nullptr;
    QWidget *PanelLeftButton = nullptr;
    QToolButton *SpeedButtonLeftNaviTemplate = nullptr;
    QToolButton *SpeedButtonLeftEvaluationTemplate = nullptr;
    QToolButton *SpeedButtonLeftPrint = nullptr;
    QWidget *PanelLeftTemplateTree = nullptr;
    QLabel *PanelLeftTreeTop = nullptr;
    QTreeView *TreeViewLeftTemplateTree = nullptr;
    QSplitter *SplitterLeftTemplateTree = nullptr;
    QWidget *PanelMain = nullptr;
    QTabWidget *PageControlMain = nullptr;
    QWidget *TabSheetBid = nullptr;
    QWidget *TabSheetNavi = nullptr;
    TFrameBid *FrameBidMain = nullptr;
    NaviFolderTreeView *TreeViewNavi = nullptr;
    QTreeView *ListViewNavi = nullptr;
    // The message shown below the navi list.
    QLineEdit *EditNaviID = nullptr;
    QLabel *LabelNaviWriter = nullptr;   // "投稿者：" or, in a sent folder, "送信先："
    QLineEdit *EditNaviWriter = nullptr;
    QLineEdit *EditNaviTitle = nullptr;
    QLineEdit *EditNaviSubject = nullptr;
    QLineEdit *EditNaviDate = nullptr;
    QPlainTextEdit *MemoNavi = nullptr;
    QSplitter *SplitterNaviLeft = nullptr;
    QSplitter *SplitterNaviRight = nullptr;
    QSplitter *SplitterMessage = nullptr;
    QWidget *PanelAdvertisement = nullptr;
    QWidget *PanelMessage = nullptr;
    QListWidget *ListBoxMessage = nullptr;
    QStatusBar *StatusBar = nullptr;
    QLabel *StatusPanels[6] = {};
    QProgressBar *ProgressBar = nullptr;
    QProgressBar *ProgressBar2 = nullptr;

signals:
    void sellerPanelCloseClicked();
    void templateTreeButtonClicked(int kind);
    void templateTreeCloseClicked();
    void leftButtonPanelClicked();
    void messageDoubleClicked();
    // A left click on the status bar or one of its progress bars.
    void statusBarClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildCentralArea(MainActions &a);
    void BuildStatusBar();

    QMainWindow *m_window;
};
