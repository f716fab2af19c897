/*
 * Picks the data folder at start, makes it the working directory and derives the database and
 * settings paths from it. The path getters fill the paths from the current directory if nothing
 * has set them yet. The string lists and the message footer are built once, on their first call,
 * and then handed out by reference.
 */
#include "core/Constants.h"
#include "core/ProgramVersion.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstring>

namespace Tessaly {
namespace {
QString g_appDirectory;
QString g_databasePath;
QString g_settingPath;
// Set only by InitConstants; the getters check it so a read before EnterDataFolder still gets
// paths.
bool g_initialised = false;

bool HoldsData(const QString &folder)
{
    // The database is made at the first start; setting.ini alone is too
    // common a name to tell a data folder from any other folder.
    return !folder.isEmpty() && QFileInfo::exists(folder + QStringLiteral("/Tessaly.db"));
}
} // namespace

void InitConstants()
{
    QString dir = QDir::currentPath();
    // Trailing slashes go, so "/data/" becomes "/data"; the root "/" is kept whole by the size
    // check.
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    g_appDirectory = dir;
    g_databasePath = dir + QStringLiteral("/Tessaly.db");
    g_settingPath = dir + QStringLiteral("/setting.ini");
    g_initialised = true;
}

QString ChooseDataFolder(const StartPlaces &places)
{
    if (!places.fromLauncher)
        return places.workingDirectory;
    if (!places.tessalyHome.isEmpty())
        return QDir::cleanPath(QDir(places.workingDirectory).absoluteFilePath(places.tessalyHome));
    // Order matters: the desktop data folder wins over the working directory when both hold a
    // database.
    const QString candidates[] = {places.desktopDataFolder, places.workingDirectory,
                                  places.homeDirectory + QStringLiteral("/Tessaly")};
    for (const QString &folder : candidates) {
        if (HoldsData(folder))
            return folder;
    }
    // With a database nowhere, the desktop data folder is used, and EnterDataFolder creates it.
    return places.desktopDataFolder;
}

QString EnterDataFolder(int argc, char **argv)
{
    StartPlaces places;
    // An argument equal to the launcher flag at any position marks a launcher start; other
    // arguments are ignored here.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], LauncherArgument) == 0)
            places.fromLauncher = true;
    }
    places.tessalyHome = qEnvironmentVariable("TESSALY_HOME").trimmed();
    places.workingDirectory = QDir::currentPath();
    places.homeDirectory = QDir::homePath();
    places.desktopDataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Tessaly");

    const QString folder = ChooseDataFolder(places);
    // mkpath also succeeds for a folder that already exists, so only a real failure stops the
    // start.
    if (!QDir().mkpath(folder))
        return QStringLiteral("データフォルダ「%1」を作成できません。").arg(folder);
    if (!QDir::setCurrent(folder))
        return QStringLiteral("データフォルダ「%1」を開けません。").arg(folder);
    // InitConstants reads the current directory, so it has to run after setCurrent.
    InitConstants();
    return QString();
}

static void ensure()
{
    // Lazy fill: a getter called before EnterDataFolder takes whatever directory is current at
    // that moment.
    if (!g_initialised)
        InitConstants();
}

const QString &AppDirectory() { ensure(); return g_appDirectory; }
const QString &DatabaseFilePath() { ensure(); return g_databasePath; }
const QString &SettingFilePath() { ensure(); return g_settingPath; }

QString ContactMethodNavi() { return QStringLiteral("ナビ"); }
QString ContactMethodMail() { return QStringLiteral("メール"); }
QString EvaluationNeeded() { return QStringLiteral("必要"); }
QString EvaluationUnneeded() { return QStringLiteral("不要"); }

const QStringList &Placeholders()
{
    static const QStringList list = {
        QStringLiteral("%id%"),       QStringLiteral("%name%"),        QStringLiteral("%aid%"),
        QStringLiteral("%title%"),    QStringLiteral("%price%"),       QStringLiteral("%price_em%"),
        QStringLiteral("%myid%"),     QStringLiteral("%myname_kana%"), QStringLiteral("%myname%"),
        QStringLiteral("%mypost%"),   QStringLiteral("%myadd%"),       QStringLiteral("%mytel%"),
        QStringLiteral("%mymail%")};
    return list;
}

// The program has no web address of its own yet: until it has one, nothing
// names an address (a made-up one would reach every seller in the footer).
QString MakerUrl() { return QString(); }

const QString &MessageFooter()
{
    // The result starts with two CR LF pairs, then the 41-hyphen rule, the optional address, the
    // fixed line and the rule again, with no break after the last rule.
    static const QString footer = [] {
        const QString hyphens(41, QLatin1Char('-'));
        QStringList lines{hyphens};
        if (!MakerUrl().isEmpty())
            lines << MakerUrl();
        lines << QStringLiteral("このメッセージはTessalyで作成しています") << hyphens;
        return QStringLiteral("\r\n\r\n") + lines.join(QStringLiteral("\r\n"));
    }();
    return footer;
}

const QStringList &FlagLabels()
{
    static const QStringList labels = {QStringLiteral("住所："), QStringLiteral("支払："),
                                       QStringLiteral("受取："), QStringLiteral("評価："),
                                       QStringLiteral("終了：")};
    return labels;
}

QString DefaultFlagMark() { return QStringLiteral("●"); }

QString ProgramVersion() { return QStringLiteral(TESSALY_PROGRAM_VERSION); }
QString ProgramVersionText() { return QStringLiteral("Version") + ProgramVersion(); }

} // namespace Tessaly
