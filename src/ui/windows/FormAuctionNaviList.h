#pragma once
// The stored navi messages of one auction of one login, with the auction's
// five workflow flags in the status bar. Several may be open; each frees
// itself when closed.
#include <QMainWindow>
#include <QString>

#include "storage/MainWindowSettings.h"

class NaviHitsPane;
class QLabel;

class TFormAuctionNaviList : public QMainWindow
{
    Q_OBJECT
public:
    TFormAuctionNaviList(const QString &auctionId, const QString &title, const QString &loginId,
                         const MainWindowSettings &settings, int mainFontSize, QWidget *parent = nullptr);

    NaviHitsPane *Hits = nullptr;
    QLabel *StatusPanels[5] = {};

    // Reads the auction's messages and flags (done once, after the first show).
    void Fill();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QString m_auctionId;
    QString m_loginId;
    MainWindowSettings m_settings;
    int m_mainFontSize;
    bool m_shown = false;
};
