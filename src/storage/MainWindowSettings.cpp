#include "storage/MainWindowSettings.h"

#include "core/Constants.h"
#include "storage/IniFile.h"
#include "storage/Settings.h"

#include <algorithm>

namespace {

const QString kSetting = QString::fromLatin1(Tessaly::SectionSetting);

FontRecord ReadFont(const IniFile &ini, const QString &base, bool hasSize)
{
    FontRecord f;
    f.face = ini.ReadString(kSetting, base, QStringLiteral("ＭＳ Ｐゴシック"));
    if (hasSize)
        f.size = ini.ReadInteger(kSetting, base + QStringLiteral("Size"), 9);
    f.color = ini.ReadInteger(kSetting, base + QStringLiteral("Color"), 0);
    f.bold = ini.ReadBool(kSetting, base + QStringLiteral("Bold"), false);
    f.italic = ini.ReadBool(kSetting, base + QStringLiteral("Italic"), false);
    f.underline = ini.ReadBool(kSetting, base + QStringLiteral("Underline"), false);
    f.strikeOut = ini.ReadBool(kSetting, base + QStringLiteral("StrikeOut"), false);
    return f;
}

} // namespace

void MainWindowSettings::ReadSettingKeys(const IniFile &ini, bool balloonSupported)
{
    auto b = [&](const char *key, bool def) { return ini.ReadBool(kSetting, QString::fromLatin1(key), def); };
    auto i = [&](const char *key, int def) { return ini.ReadInteger(kSetting, QString::fromLatin1(key), def); };
    auto s = [&](const char *key, const QString &def) { return ini.ReadString(kSetting, QString::fromLatin1(key), def); };

    BidFlg = i("BidFlg", 1);
    BidFlgString = s("BidFlgString", QString());
    BidDblClickFlgChange = b("BidDblClickFlgChange", true);
    BidListCopy = s("BidListCopy", QStringLiteral("商品名"));
    BidDPriceComma = b("BidDPriceComma", false);
    NaviKeywordErrorMsg = b("NaviKeywordErrorMsg", false);
    NaviFontSizeIndividualPreservation = b("NaviFontSizeIndividualPreservation", false);
    NaviMessageShowUnsealing = b("NaviMessageShowUnsealing", false);
    NaviCopyNumberCommaHalf = b("NaviCopyNumberCommaHalf", false);
    NaviCopyNumberCommaDelete = b("NaviCopyNumberCommaDelete", false);
    NaviDblClickEmNumberComma = b("NaviDblClickEmNumberComma", false);
    OperationBidListDblClick = i("OperationBidListDblClick", 0);
    OperationBidListEnter = i("OperationBidListEnter", 1);
    OperationNaviListDblClick = i("OperationNaviListDblClick", 1);
    OperationNaviListEnter = i("OperationNaviListEnter", 0);
    OperationStatusBarClick = i("OperationStatusBarClick", 1);
    OperationNaviTemplateTree = i("OperationNaviTemplateTree", 1);
    OperationEvaluationTemplateTree = i("OperationEvaluationTemplateTree", 1);
    LoginTaskTrayShowBalloon = i("LoginTaskTrayShowBalloon", balloonSupported ? 1 : 0) != 0;
    LoginTaskTrayShowMessageTime = i("LoginTaskTrayShowMessageTime", 2000);
    MailEncloses = b("MailEncloses", true);
    ConfirmationBidDownload = b("ConfirmationBidDownload", false);
    ConfirmationNaviDownload = b("ConfirmationNaviDownload", false);
    ConfirmationNaviTransmission = b("ConfirmationNaviTransmission", false);
    ConfirmationNaviUnsealing = b("ConfirmationNaviUnsealing", false);
    ConfirmationNaviOpen = b("ConfirmationNaviOpen", false);
    ConfirmationEvaluationTransmission = b("ConfirmationEvaluationTransmission", true);
    ConfirmationBidListIconChange = b("ConfirmationBidListIconChange", false);
    TaskTray = b("TaskTray", false);
    NaviDownloadInFlight = std::clamp(i("NaviDownloadInFlight", 4), 1, 16);

    ListViewBidFont = ReadFont(ini, QStringLiteral("FontColorListViewBidFont"), true);
    ListViewNaviFont = ReadFont(ini, QStringLiteral("FontColorListViewNaviFont"), true);
    MemoNaviFont = ReadFont(ini, QStringLiteral("FontColorMemoNaviFont"), false);
}

void MainWindowSettings::ReadKeywordLists(IniFile &ini)
{
    const QString quotation = QString::fromLatin1(Tessaly::SectionPersonalInfoQuotation);
    NameItems = Settings::ReadTextList(ini, quotation, QStringLiteral("Name"));
    PostItems = Settings::ReadTextList(ini, quotation, QStringLiteral("Post"));
    AddressItems = Settings::ReadTextList(ini, quotation, QStringLiteral("Address"));
    TelItems = Settings::ReadTextList(ini, quotation, QStringLiteral("Tel"));
    MailItems = Settings::ReadTextList(ini, quotation, QStringLiteral("Mail"));

    Settings::SeedGetDisplayInfo(ini);
    const QString display = QString::fromLatin1(Tessaly::SectionGetDisplayInfo);
    DisplayNameItems = Settings::ReadTextList(ini, display, QStringLiteral("Name"));
    DisplayMailItems = Settings::ReadTextList(ini, display, QStringLiteral("Mail"));
}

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
