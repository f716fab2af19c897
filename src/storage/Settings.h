#pragma once
// Key families of setting.ini that several windows share: the text lists,
// the icon lists, the start-up download counter and the list stripe colour.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include "core/Constants.h"

class IniFile;

namespace Settings {

// ---- Text lists: <name>Item0, <name>Item1, ... -----------------------------

// List names of the personal-information quotation section, in their order.
QStringList PersonalInfoQuotationListNames();  // Name, Post, Address, Tel, Mail
// List names of the seller-information capture section.
QStringList GetDisplayInfoListNames();         // Name, Mail

// The items of one list; reading stops at the first empty or missing item.
// The number of items read is what WriteTextList needs later.
QStringList ReadTextList(const IniFile &ini, const QString &section, const QString &listName);

// Replaces a list: deletes <name>Item0 .. <name>Item(previousCount-1), then
// writes every item, in double quotes so leading and trailing blanks survive.
void WriteTextList(IniFile &ini, const QString &section, const QString &listName,
                   int previousCount, const QStringList &items);

// When the seller-information section does not exist yet, writes
// ExistsSection=1, NameItem0="氏名：" and MailItem0="メール：".
void SeedGetDisplayInfo(IniFile &ini);

// ---- Icon lists (section IconRegist) --------------------------------------

struct IconEntry
{
    QString label;
    QString path;  // full path, as the program uses it
};

// A path inside the data folder is stored as "\APP\" followed by the rest of
// the path after the folder's separator; other paths are stored unchanged.
QString ToStoredIconPath(const QString &path, const QString &appDirectory = Tessaly::AppDirectory());
// The reverse: a stored path beginning with "\APP\" becomes the data folder
// followed by the rest; other paths come back unchanged.
QString FromStoredIconPath(const QString &stored, const QString &appDirectory = Tessaly::AppDirectory());

// Items 0, 1, ... of one icon kind, as long as <kind>Label<n> exists (an
// empty label still counts). Paths are returned in full.
QVector<IconEntry> ReadIconList(const IniFile &ini, const QString &kind,
                                const QString &appDirectory = Tessaly::AppDirectory());

// Replaces both icon lists: first removes the stored pairs of "bidIcon" and
// then "naviTemplateIcon", then writes the new items of each in order.
void SaveIconLists(IniFile &ini, const QVector<IconEntry> &bidIcons,
                   const QVector<IconEntry> &naviTemplateIcons,
                   const QString &appDirectory = Tessaly::AppDirectory());

// ---- Start-up download counter -------------------------------------------

// The date text the counter stores, e.g. "2026年12月13日".
QString CounterDateText(const QDate &date);

// Decides whether the start-up download of every registered login runs now.
// Runs without limit at -1; otherwise up to the limit, and once the limit is
// reached again on a later day (the count then starts over at 1). When it
// returns true the new count and date are already stored; when it returns
// false nothing is written.
bool StartupDownloadCounterAllows(IniFile &ini, const QDate &today = QDate::currentDate());

// ---- Colours ---------------------------------------------------------------

// Default stripe colour of the won-auction list, 0x00BBGGRR.
constexpr int DefaultStripeColor = 16772829;

// The stripe colour the lists use: BidBackColor while PrInsert is on,
// otherwise the default.
int StripeColorValue(const IniFile &ini);

} // namespace Settings
