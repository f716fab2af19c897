/*
 * Helpers for key families of setting.ini that several windows share. Text lists and icon lists
 * are numbered keys, read from 0 up to the first gap; each write first deletes the numbered keys
 * it knows of and then writes the new ones. Icon paths inside the data folder are stored with the
 * AppPathToken prefix and expanded to full paths again on reading. The start-up download counter
 * keeps a count and a date text in section "Setting".
 */
#include "storage/Settings.h"

#include "storage/IniFile.h"

namespace Settings {
namespace {

QString itemKey(const QString &listName, int i)
{
    // For example, list "Mail" and index 2 give the key "MailItem2".
    return listName + QStringLiteral("Item") + QString::number(i);
}

QString labelKey(const QString &kind, int i)
{
    return kind + QStringLiteral("Label") + QString::number(i);
}

QString pathKey(const QString &kind, int i)
{
    return kind + QStringLiteral("Path") + QString::number(i);
}

QString folderPrefix(const QString &appDirectory)
{
    // Appends '/' only when it is missing, so "/x" and "/x/" both give "/x/".
    return appDirectory.endsWith(QLatin1Char('/')) ? appDirectory : appDirectory + QLatin1Char('/');
}

const char *const kSection = "Setting";

} // namespace

QStringList PersonalInfoQuotationListNames()
{
    return {QStringLiteral("Name"), QStringLiteral("Post"), QStringLiteral("Address"),
            QStringLiteral("Tel"), QStringLiteral("Mail")};
}

QStringList GetDisplayInfoListNames()
{
    return {QStringLiteral("Name"), QStringLiteral("Mail")};
}

QStringList ReadTextList(const IniFile &ini, const QString &section, const QString &listName)
{
    QStringList items;
    for (int i = 0;; ++i) {
        const QString value = ini.ReadString(section, itemKey(listName, i), QString());
        // A missing key reads as the empty default, so a missing item and an empty one both end
        // the list.
        if (value.isEmpty())
            break;
        items << value;
    }
    return items;
}

void WriteTextList(IniFile &ini, const QString &section, const QString &listName,
                   int previousCount, const QStringList &items)
{
    for (int i = 0; i < previousCount; ++i)
        ini.DeleteKey(section, itemKey(listName, i));
    for (int i = 0; i < items.size(); ++i)
        ini.WriteString(section, itemKey(listName, i), QLatin1Char('"') + items.at(i) + QLatin1Char('"'));
}

void SeedGetDisplayInfo(IniFile &ini)
{
    const QString section = QString::fromLatin1(Tessaly::SectionGetDisplayInfo);
    // An existing section is left alone even if it has been emptied, so the defaults are only
    // written when the section does not exist.
    if (ini.SectionExists(section))
        return;
    ini.WriteBool(section, QStringLiteral("ExistsSection"), true);
    ini.WriteString(section, QStringLiteral("NameItem0"), QStringLiteral("氏名："));
    ini.WriteString(section, QStringLiteral("MailItem0"), QStringLiteral("メール："));
}

QString ToStoredIconPath(const QString &path, const QString &appDirectory)
{
    const QString prefix = folderPrefix(appDirectory);
    // An empty appDirectory would give the prefix "/", which every absolute path starts with; this
    // check keeps such paths unchanged.
    if (!appDirectory.isEmpty() && path.startsWith(prefix))
        return QString::fromLatin1(Tessaly::AppPathToken) + path.mid(prefix.size());
    return path;
}

QString FromStoredIconPath(const QString &stored, const QString &appDirectory)
{
    const QString token = QString::fromLatin1(Tessaly::AppPathToken);
    // The token test is case-sensitive, so only the exact token is expanded.
    if (stored.startsWith(token))
        return folderPrefix(appDirectory) + stored.mid(token.size());
    return stored;
}

QVector<IconEntry> ReadIconList(const IniFile &ini, const QString &kind, const QString &appDirectory)
{
    const QString section = QString::fromLatin1(Tessaly::SectionIconRegist);
    QVector<IconEntry> entries;
    // The loop stops at the first missing label, so entries numbered after a gap are not read.
    for (int i = 0; ini.ValueExists(section, labelKey(kind, i)); ++i) {
        IconEntry e;
        e.label = ini.ReadString(section, labelKey(kind, i), QString());
        e.path = FromStoredIconPath(ini.ReadString(section, pathKey(kind, i), QString()), appDirectory);
        entries << e;
    }
    return entries;
}

void SaveIconLists(IniFile &ini, const QVector<IconEntry> &bidIcons,
                   const QVector<IconEntry> &naviTemplateIcons, const QString &appDirectory)
{
    const QString section = QString::fromLatin1(Tessaly::SectionIconRegist);
    const QString kinds[2] = {QString::fromLatin1(Tessaly::IconKindBid),
                              QString::fromLatin1(Tessaly::IconKindNaviTemplate)};
    for (const QString &kind : kinds) {
        // Deletion walks the labels that are actually stored rather than the new lists, so a
        // shorter new list leaves no old pairs behind.
        for (int i = 0; ini.ValueExists(section, labelKey(kind, i)); ++i) {
            ini.DeleteKey(section, labelKey(kind, i));
            ini.DeleteKey(section, pathKey(kind, i));
        }
    }
    const QVector<IconEntry> *lists[2] = {&bidIcons, &naviTemplateIcons};
    for (int k = 0; k < 2; ++k) {
        for (int i = 0; i < lists[k]->size(); ++i) {
            const IconEntry &e = lists[k]->at(i);
            ini.WriteString(section, labelKey(kinds[k], i), e.label);
            ini.WriteString(section, pathKey(kinds[k], i), ToStoredIconPath(e.path, appDirectory));
        }
    }
}

QString CounterDateText(const QDate &date)
{
    return QStringLiteral("%1年%2月%3日")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

bool StartupDownloadCounterAllows(IniFile &ini, const QDate &today)
{
    const QString section = QString::fromLatin1(kSection);
    if (!ini.ReadBool(section, QStringLiteral("LoginRegistBidDownloadNow"), false))
        return false;
    const int limit = ini.ReadInteger(section, QStringLiteral("LoginRegistBidDownloadNowLimit"), 1);
    // A limit of 0 turns the start-up download off before the counter is read.
    if (limit == 0)
        return false;
    int count = ini.ReadInteger(section, QStringLiteral("LoginRegistBidDownloadNowLimitCount"), 0);
    const QString todayText = CounterDateText(today);
    // A missing date defaults to today, so when the limit is reached and no date is stored, the
    // run is refused.
    QString date = ini.ReadString(section, QStringLiteral("LoginRegistBidDownloadNowDate"), todayText);

    // For example, with limit 3, a count of 2 allows the run and stores 3. A count of 3 on the
    // stored day refuses the run. On a later day it allows the run and stores count 1 with the new
    // date. With limit -1 every run is allowed and the count only grows.
    if (limit == -1 || count < limit) {
        ++count;
    } else if (date != todayText) {
        count = 1;
        date = todayText;
    } else {
        return false;
    }
    ini.WriteInteger(section, QStringLiteral("LoginRegistBidDownloadNowLimitCount"), count);
    ini.WriteString(section, QStringLiteral("LoginRegistBidDownloadNowDate"), date);
    return true;
}

int StripeColorValue(const IniFile &ini)
{
    const QString section = QString::fromLatin1(kSection);
    if (!ini.ReadBool(section, QStringLiteral("PrInsert"), true))
        return DefaultStripeColor;
    bool ok = false;
    // A text that is not a number, or is out of int range, falls back to the default, just as when
    // PrInsert is off.
    const int value = ini.ReadString(section, QStringLiteral("BidBackColor"),
                                     QString::number(DefaultStripeColor)).toInt(&ok);
    return ok ? value : DefaultStripeColor;
}

} // namespace Settings
