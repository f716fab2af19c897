/*
 * Reads and writes the settings dialog's options in setting.ini. Keys shared with the main window
 * go through MainWindowSettings, and five keys of section "Setting" are handled here with the
 * dialog's defaults. Write needs the SettingOptions that Read produced when the dialog opened,
 * because each label list is replaced by first deleting as many items as were read then.
 */
#include "storage/SettingOptions.h"

#include "core/Constants.h"
#include "storage/IniFile.h"
#include "storage/Settings.h"

namespace {

const QString kSetting = QString::fromLatin1(Tessaly::SectionSetting);

struct ListKey
{
    const char *section;
    const char *name;
    // A pointer to a MainWindowSettings list member, so one loop can take the old count from one
    // object and the new items from another.
    QStringList MainWindowSettings::*items;
};

// "Name" and "Mail" each appear in two sections, so every entry carries its section as well as its
// key name.
const ListKey kLists[] = {
    {Tessaly::SectionPersonalInfoQuotation, "Name", &MainWindowSettings::NameItems},
    {Tessaly::SectionPersonalInfoQuotation, "Post", &MainWindowSettings::PostItems},
    {Tessaly::SectionPersonalInfoQuotation, "Address", &MainWindowSettings::AddressItems},
    {Tessaly::SectionPersonalInfoQuotation, "Tel", &MainWindowSettings::TelItems},
    {Tessaly::SectionPersonalInfoQuotation, "Mail", &MainWindowSettings::MailItems},
    {Tessaly::SectionGetDisplayInfo, "Name", &MainWindowSettings::DisplayNameItems},
    {Tessaly::SectionGetDisplayInfo, "Mail", &MainWindowSettings::DisplayMailItems},
};

} // namespace

void SettingOptions::Read(IniFile &ini, bool balloonDefault)
{
    values.ReadKeywordLists(ini);
    values.ReadSettingKeys(ini, balloonDefault);
    PrInsert = ini.ReadBool(kSetting, QStringLiteral("PrInsert"), true);
    // The default is the decimal text of Settings::DefaultStripeColor, the same text the member
    // starts with.
    BidBackColor = ini.ReadString(kSetting, QStringLiteral("BidBackColor"), QString::number(Settings::DefaultStripeColor));
    LoginAutoLogin = ini.ReadBool(kSetting, QStringLiteral("LoginAutoLogin"), true);
    LoginRegistBidDownloadNow = ini.ReadBool(kSetting, QStringLiteral("LoginRegistBidDownloadNow"), false);
    LoginRegistBidDownloadNowLimit = ini.ReadInteger(kSetting, QStringLiteral("LoginRegistBidDownloadNowLimit"), 1);
}

void SettingOptions::Write(IniFile &ini, const SettingOptions &asRead, bool listsChanged) const
{
    values.WriteSettingKeys(ini);
    ini.WriteBool(kSetting, QStringLiteral("PrInsert"), PrInsert);
    ini.WriteString(kSetting, QStringLiteral("BidBackColor"), BidBackColor);
    ini.WriteBool(kSetting, QStringLiteral("LoginAutoLogin"), LoginAutoLogin);
    ini.WriteBool(kSetting, QStringLiteral("LoginRegistBidDownloadNow"), LoginRegistBidDownloadNow);
    ini.WriteInteger(kSetting, QStringLiteral("LoginRegistBidDownloadNowLimit"), LoginRegistBidDownloadNowLimit);
    if (!listsChanged)
        return;
    for (const ListKey &l : kLists)
        Settings::WriteTextList(ini, QString::fromLatin1(l.section), QString::fromLatin1(l.name),
                                int((asRead.values.*l.items).size()), values.*l.items);
}
