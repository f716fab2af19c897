/*
 * Reads and writes the main window's settings in the Setting section of an IniFile, plus keyword
 * lists from two other sections. Most keys are described once in the tables kBoolKeys, kIntKeys
 * and kFontKeys, each entry giving the key name, a pointer to the member and a default. The read
 * and write loops walk the same tables, so a key added to a table is both read and written. A font
 * is stored as a base key that holds the face, plus suffixed keys for size, colour and style. Each
 * write replaces the file unless the caller holds an IniFile::Batch for it.
 */
#include "storage/MainWindowSettings.h"

#include "core/Constants.h"
#include "storage/IniFile.h"
#include "storage/Settings.h"

#include <algorithm>

namespace {

// The section that holds every key of ReadSettingKeys and WriteSettingKeys.
const QString kSetting = QString::fromLatin1(Tessaly::SectionSetting);

using S = MainWindowSettings;

struct BoolKey
{
    const char *name;
    // The member that the key fills, applied to this with ->*.
    bool S::*field;
    bool def;
};
struct IntKey
{
    const char *name;
    int S::*field;
    int def;
};
struct FontKey
{
    const char *base;
    FontRecord S::*field;
    // False for a font stored without a Size key.
    bool hasSize;
};

// Each entry gives the key name, the member and the default used when the key is missing or not a
// number.
const BoolKey kBoolKeys[] = {
    {"BidDblClickFlgChange", &S::BidDblClickFlgChange, true},
    {"BidDPriceComma", &S::BidDPriceComma, false},
    {"NaviKeywordErrorMsg", &S::NaviKeywordErrorMsg, false},
    {"NaviFontSizeIndividualPreservation", &S::NaviFontSizeIndividualPreservation, false},
    {"NaviMessageShowUnsealing", &S::NaviMessageShowUnsealing, false},
    {"NaviCopyNumberCommaHalf", &S::NaviCopyNumberCommaHalf, false},
    {"NaviCopyNumberCommaDelete", &S::NaviCopyNumberCommaDelete, false},
    {"NaviDblClickEmNumberComma", &S::NaviDblClickEmNumberComma, false},
    {"MailEncloses", &S::MailEncloses, true},
    {"ConfirmationBidDownload", &S::ConfirmationBidDownload, false},
    {"ConfirmationNaviDownload", &S::ConfirmationNaviDownload, false},
    {"ConfirmationNaviTransmission", &S::ConfirmationNaviTransmission, false},
    {"ConfirmationNaviUnsealing", &S::ConfirmationNaviUnsealing, false},
    {"ConfirmationNaviOpen", &S::ConfirmationNaviOpen, false},
    {"ConfirmationEvaluationTransmission", &S::ConfirmationEvaluationTransmission, true},
    {"ConfirmationBidListIconChange", &S::ConfirmationBidListIconChange, false},
    {"TaskTray", &S::TaskTray, false},
    {"AutoRefresh", &S::AutoRefresh, false},
    {"AutoRefreshNotify", &S::AutoRefreshNotify, true},
};

const IntKey kIntKeys[] = {
    {"BidFlg", &S::BidFlg, 1},
    {"OperationBidListDblClick", &S::OperationBidListDblClick, 0},
    {"OperationBidListEnter", &S::OperationBidListEnter, 1},
    {"OperationNaviListDblClick", &S::OperationNaviListDblClick, 1},
    {"OperationNaviListEnter", &S::OperationNaviListEnter, 0},
    {"OperationStatusBarClick", &S::OperationStatusBarClick, 1},
    {"OperationNaviTemplateTree", &S::OperationNaviTemplateTree, 1},
    {"OperationEvaluationTemplateTree", &S::OperationEvaluationTemplateTree, 1},
    {"LoginTaskTrayShowMessageTime", &S::LoginTaskTrayShowMessageTime, 2000},
    {"AutoRefreshMinutes", &S::AutoRefreshMinutes, 30},
};

// The memo font has no Size key, so its size is neither read nor written and stays as the record
// already holds it.
const FontKey kFontKeys[] = {
    {"FontColorListViewBidFont", &S::ListViewBidFont, true},
    {"FontColorListViewNaviFont", &S::ListViewNaviFont, true},
    {"FontColorMemoNaviFont", &S::MemoNaviFont, false},
};

QString key(const char *name) { return QString::fromLatin1(name); }

FontRecord ReadFont(const IniFile &ini, const QString &base, bool hasSize)
{
    FontRecord f;
    // The base key itself holds the face name, and the default is used when that key is missing.
    f.face = ini.ReadString(kSetting, base, QStringLiteral("ＭＳ Ｐゴシック"));
    if (hasSize)
        f.size = ini.ReadInteger(kSetting, base + QStringLiteral("Size"), 9);
    // Read through ReadInteger, so a value written as 0xFFFFFFFF is accepted and reads as -1.
    f.color = ini.ReadInteger(kSetting, base + QStringLiteral("Color"), 0);
    f.bold = ini.ReadBool(kSetting, base + QStringLiteral("Bold"), false);
    f.italic = ini.ReadBool(kSetting, base + QStringLiteral("Italic"), false);
    f.underline = ini.ReadBool(kSetting, base + QStringLiteral("Underline"), false);
    f.strikeOut = ini.ReadBool(kSetting, base + QStringLiteral("StrikeOut"), false);
    return f;
}

void WriteFont(IniFile &ini, const QString &base, bool hasSize, const FontRecord &f)
{
    ini.WriteString(kSetting, base, f.face);
    if (hasSize)
        ini.WriteInteger(kSetting, base + QStringLiteral("Size"), f.size);
    ini.WriteInteger(kSetting, base + QStringLiteral("Color"), f.color);
    ini.WriteBool(kSetting, base + QStringLiteral("Bold"), f.bold);
    ini.WriteBool(kSetting, base + QStringLiteral("Italic"), f.italic);
    ini.WriteBool(kSetting, base + QStringLiteral("Underline"), f.underline);
    ini.WriteBool(kSetting, base + QStringLiteral("StrikeOut"), f.strikeOut);
}

} // namespace

void MainWindowSettings::ReadSettingKeys(const IniFile &ini, bool balloonSupported)
{
    for (const BoolKey &k : kBoolKeys)
        this->*k.field = ini.ReadBool(kSetting, key(k.name), k.def);
    for (const IntKey &k : kIntKeys)
        this->*k.field = ini.ReadInteger(kSetting, key(k.name), k.def);
    // A missing BidFlgString reads as empty.
    BidFlgString = ini.ReadString(kSetting, QStringLiteral("BidFlgString"), QString());
    BidListCopy = ini.ReadString(kSetting, QStringLiteral("BidListCopy"), QStringLiteral("商品名"));
    // Stored as a number: any non-zero value is on.
    LoginTaskTrayShowBalloon =
        ini.ReadInteger(kSetting, QStringLiteral("LoginTaskTrayShowBalloon"), balloonSupported ? 1 : 0) != 0;
    for (const FontKey &k : kFontKeys)
        this->*k.field = ReadFont(ini, key(k.base), k.hasSize);
    // Clamped after the table loop has filled it, so a value in the file outside MainSettings'
    // range is pulled to the nearer bound. NaviDownloadInFlight defaults to 4 and is clamped to 1
    // through 16, so 0 reads as 1 and 99 reads as 16.
    AutoRefreshMinutes =
        std::clamp(AutoRefreshMinutes, MainSettings::MinRefreshMinutes, MainSettings::MaxRefreshMinutes);
    // Not offered by the settings dialog: read here only.
    NaviDownloadInFlight = std::clamp(ini.ReadInteger(kSetting, QStringLiteral("NaviDownloadInFlight"), 4), 1, 16);
}

void MainWindowSettings::WriteSettingKeys(IniFile &ini) const
{
    // Written from the same tables, in the same order, as they are read.
    for (const BoolKey &k : kBoolKeys)
        ini.WriteBool(kSetting, key(k.name), this->*k.field);
    for (const IntKey &k : kIntKeys)
        ini.WriteInteger(kSetting, key(k.name), this->*k.field);
    ini.WriteString(kSetting, QStringLiteral("BidFlgString"), BidFlgString);
    ini.WriteString(kSetting, QStringLiteral("BidListCopy"), BidListCopy);
    // Written as 1 or 0, the number that ReadSettingKeys reads back.
    ini.WriteInteger(kSetting, QStringLiteral("LoginTaskTrayShowBalloon"), LoginTaskTrayShowBalloon ? 1 : 0);
    // NaviDownloadInFlight is not written, so any value already in the file is kept.
    for (const FontKey &k : kFontKeys)
        WriteFont(ini, key(k.base), k.hasSize, this->*k.field);
}

void MainWindowSettings::ReadKeywordLists(IniFile &ini)
{
    const QString quotation = QString::fromLatin1(Tessaly::SectionPersonalInfoQuotation);
    // Each list comes from its own key in the quotation section through Settings::ReadTextList.
    NameItems = Settings::ReadTextList(ini, quotation, QStringLiteral("Name"));
    PostItems = Settings::ReadTextList(ini, quotation, QStringLiteral("Post"));
    AddressItems = Settings::ReadTextList(ini, quotation, QStringLiteral("Address"));
    TelItems = Settings::ReadTextList(ini, quotation, QStringLiteral("Tel"));
    MailItems = Settings::ReadTextList(ini, quotation, QStringLiteral("Mail"));

    // Runs before the two display lists are read, so those reads see the file as this call leaves
    // it.
    Settings::SeedGetDisplayInfo(ini);
    const QString display = QString::fromLatin1(Tessaly::SectionGetDisplayInfo);
    DisplayNameItems = Settings::ReadTextList(ini, display, QStringLiteral("Name"));
    DisplayMailItems = Settings::ReadTextList(ini, display, QStringLiteral("Mail"));
}

// Steps through 8, 10, 12, 14 and 16: towardsUser moves up, otherwise down. For example, 12 gives
// 14 going up and 10 going down. 16 going up, 8 going down and any size not in the list come back
// unchanged.
int MainSettings::NextNaviFontSize(int size, bool towardsUser)
{
    if (towardsUser) {
        switch (size) {
        case 14: return 16;
        case 12: return 14;
        case 10: return 12;
        case 8: return 10;
        default: return size;
        }
    }
    switch (size) {
    case 16: return 14;
    case 14: return 12;
    case 12: return 10;
    case 10: return 8;
    default: return size;
    }
}
