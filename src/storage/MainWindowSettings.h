#pragma once
// The settings the main window copies when it is shown: the "Setting" keys it
// works with, the three font records and the keyword lists. Widget-free so the
// rules (defaults, list reading, seeding) can be checked without a window.
// Each key, its type and its default are named once, in the .cpp's key
// tables, which both reading and writing walk.
#include <QString>
#include <QStringList>

class IniFile;

struct FontRecord
{
    QString face;
    int size = 9;
    int color = 0;   // Windows colour value: 0x00BBGGRR
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};

struct MainWindowSettings
{
    int BidFlg = 1;
    QString BidFlgString;
    bool BidDblClickFlgChange = true;
    QString BidListCopy;
    bool BidDPriceComma = false;
    bool NaviKeywordErrorMsg = false;
    bool NaviFontSizeIndividualPreservation = false;
    bool NaviMessageShowUnsealing = false;
    bool NaviCopyNumberCommaHalf = false;
    bool NaviCopyNumberCommaDelete = false;
    bool NaviDblClickEmNumberComma = false;
    int OperationBidListDblClick = 0;
    int OperationBidListEnter = 1;
    int OperationNaviListDblClick = 1;
    int OperationNaviListEnter = 0;
    int OperationStatusBarClick = 1;
    int OperationNaviTemplateTree = 1;
    int OperationEvaluationTemplateTree = 1;
    bool LoginTaskTrayShowBalloon = false;
    int LoginTaskTrayShowMessageTime = 2000;
    bool MailEncloses = true;
    bool ConfirmationBidDownload = false;
    bool ConfirmationNaviDownload = false;
    bool ConfirmationNaviTransmission = false;
    bool ConfirmationNaviUnsealing = false;
    bool ConfirmationNaviOpen = false;
    bool ConfirmationEvaluationTransmission = true;
    bool ConfirmationBidListIconChange = false;
    bool TaskTray = false;
    // Auctions a navi download reads at once (1: one after another).
    int NaviDownloadInFlight = 4;
    // The background refresh: on or off, every how many minutes (at least
    // MainSettings::MinRefreshMinutes), and whether it tells the desktop.
    bool AutoRefresh = false;
    int AutoRefreshMinutes = 30;
    bool AutoRefreshNotify = true;

    FontRecord ListViewBidFont;
    FontRecord ListViewNaviFont;
    FontRecord MemoNaviFont;   // no size key: the size comes from "Main" FontSize

    // "SettingPersonalInfoQuotation"
    QStringList NameItems, PostItems, AddressItems, TelItems, MailItems;
    // "SettingGetDisplayInfo"
    QStringList DisplayNameItems, DisplayMailItems;

    // Reads the "Setting" keys and the three font records. balloonSupported is
    // the default of LoginTaskTrayShowBalloon.
    void ReadSettingKeys(const IniFile &ini, bool balloonSupported);
    // Writes the same keys and font records (booleans as 1/0; the memo font
    // without a size).
    void WriteSettingKeys(IniFile &ini) const;
    // Reads the five quotation lists and the two seller-information lists,
    // seeding "SettingGetDisplayInfo" first when the section is missing.
    void ReadKeywordLists(IniFile &ini);
};

namespace MainSettings {
// The shortest interval of the background refresh, in minutes.
constexpr int MinRefreshMinutes = 10;
constexpr int MaxRefreshMinutes = 1440;
// The five navi font sizes the menu offers (largest first), and one wheel step
// from `size`: towards the user (delta <= 0) larger, away smaller. A size
// outside the offered ones, or the end of the range, stays as it is.
int NextNaviFontSize(int size, bool towardsUser);
}
