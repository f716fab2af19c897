#pragma once
// "ナビ検索(<login ID>)": searches every stored navi message by login ID,
// direction (received, sent) and the texts of seller ID, seller name,
// auction ID, title and message; lists the hits and shows the chosen one.
// Several may be open; each frees itself when closed.
#include <QMainWindow>
#include <QString>

#include <functional>

#include "storage/MainWindowSettings.h"

class NaviHitsPane;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class TFormFindNavi : public QMainWindow
{
    Q_OBJECT
public:
    TFormFindNavi(const QString &loginId, const MainWindowSettings &settings, int mainFontSize,
                  QWidget *parent = nullptr);

    QComboBox *ComboBoxLoginId = nullptr;
    QCheckBox *CheckBoxReceived = nullptr;
    QCheckBox *CheckBoxSent = nullptr;
    QLineEdit *EditSellerId = nullptr;
    QLineEdit *EditSellerName = nullptr;
    QLineEdit *EditAid = nullptr;
    QLineEdit *EditTitle = nullptr;
    QLineEdit *EditMessage = nullptr;
    QPushButton *ButtonSearch = nullptr;
    QPushButton *ButtonClear = nullptr;
    QAction *ActionSearchStop = nullptr;   // Esc
    QLabel *StatusPanels[3] = {};
    QProgressBar *ProgressBar = nullptr;
    NaviHitsPane *Hits = nullptr;

    // Runs the search (the "検索" button).
    void Search();
    bool searching() const { return m_searching; }
    // Messages; message boxes unless replaced (tests).
    std::function<void(const QString &caption, const QString &text)> ShowError;
    std::function<bool(const QString &question)> Ask;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void StopSearch();

    QString m_loginId;
    MainWindowSettings m_settings;
    int m_mainFontSize;
    bool m_shown = false;
    bool m_searching = false;
    bool m_stopRequested = false;
};
