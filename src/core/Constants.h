#pragma once
// Values every module shares. They are computed once, from the working
// directory at process start, before the main window exists.
#include <QString>
#include <QStringList>

namespace Tessaly {

// Call once at process start (before anything reads a constant).
void InitConstants();

// The argument the desktop entry starts the program with.
inline const char *const LauncherArgument = "--launcher";

// What decides the data folder of a start.
struct StartPlaces
{
    bool fromLauncher = false;   // started by the desktop entry
    QString tessalyHome;         // $TESSALY_HOME, empty when unset
    QString workingDirectory;
    QString homeDirectory;
    QString desktopDataFolder;   // the desktop's per-user data place for Tessaly
};

// A start by hand keeps the working directory. A start from the launcher
// (whose working directory is whatever the desktop chose, usually the home
// folder) takes $TESSALY_HOME when set; otherwise the first folder that
// already holds a database: the desktop's data folder, the working directory,
// ~/Tessaly (the folder ./run has always used); when none does, the desktop's
// data folder. A folder in use keeps being used, so an upgrade loses nothing.
QString ChooseDataFolder(const StartPlaces &places);

// Process start: the data folder of this start from the arguments and the
// environment, created when missing and made the working directory, then the
// constants fixed from it. Returns an error text when the folder cannot be
// made or entered (the constants are then not set).
QString EnterDataFolder(int argc, char **argv);

// Working directory at start, without a trailing separator.
const QString &AppDirectory();
// AppDirectory + "/Tessaly.db"
const QString &DatabaseFilePath();
// AppDirectory + "/setting.ini"
const QString &SettingFilePath();

// Settings sections.
inline const char *const SectionMain = "Main";
inline const char *const SectionVersion = "Version";
inline const char *const SectionSetting = "Setting";
inline const char *const SectionPersonalInfoQuotation = "SettingPersonalInfoQuotation";
inline const char *const SectionGetDisplayInfo = "SettingGetDisplayInfo";
inline const char *const SectionSite = "Site";

// Window sections.
inline const char *const SectionBrowserWindow = "BrowserWindow";
inline const char *const SectionReplyWindow = "ReplyWindow";
inline const char *const SectionNaviMessageWindow = "NaviMessageWindow";
inline const char *const SectionNaviWriteWindow = "NaviWriteWindow";
inline const char *const SectionNaviTemplateWindow = "NaviTemplateWindow";
inline const char *const SectionAuctionNaviListWindow = "AuctionNaviListWindow";
inline const char *const SectionEvaluationTemplateWindow = "EvaluationTemplateWindow";
inline const char *const SectionEvaluationWindow = "EvaluationWindow";
inline const char *const SectionEvaluationWriteWindow = "EvaluationWriteWindow";
inline const char *const SectionFindNaviWindow = "FindNaviWindow";
inline const char *const SectionBidDataEtc = "BidDataEtc";
inline const char *const SectionIconRegist = "IconRegist";

// Table names spliced into SQL text.
inline const char *const TableBidData = "T_BidData";
inline const char *const TableDisplayMaster = "T_DisplayMaster";

// Icon kinds (prefixes of the icon-list keys).
inline const char *const IconKindBid = "bidIcon";
inline const char *const IconKindNaviTemplate = "naviTemplateIcon";

// The stored prefix standing for AppDirectory in icon paths.
inline const char *const AppPathToken = "\\APP\\";

QString ContactMethodNavi();   // "ナビ"
QString ContactMethodMail();   // "メール"
QString EvaluationNeeded();    // "必要"
QString EvaluationUnneeded();  // "不要"

// The thirteen template placeholders, in their fixed order.
const QStringList &Placeholders();

// Appended to short messages of templates called up in the reply window
// (never to batches): names the program, and its web address once it has one.
const QString &MessageFooter();
// The maker's web address (footer and about dialog); empty while the program
// has none.
QString MakerUrl();

inline const char *const UpdateExeName = "UpdateExe.exe";
inline const char *const UpdateMdbName = "UpdateMdb.exe";

// Labels of the five workflow flags, in flag order.
const QStringList &FlagLabels();
// Mark written into a flag column with the mark style.
QString DefaultFlagMark();

inline const char *const ApplicationTitle = "Tessaly";
// The program's version as the build names it ("1.18"), and as the about
// dialog shows it ("Version1.18").
QString ProgramVersion();
QString ProgramVersionText();

} // namespace Tessaly
