#include "core/Constants.h"
#include "core/ProgramVersion.h"

#include <QDir>

namespace Tessaly {
namespace {
QString g_appDirectory;
QString g_databasePath;
QString g_settingPath;
bool g_initialised = false;
} // namespace

void InitConstants()
{
    QString dir = QDir::currentPath();
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    g_appDirectory = dir;
    g_databasePath = dir + QStringLiteral("/Tessaly.db");
    g_settingPath = dir + QStringLiteral("/setting.ini");
    g_initialised = true;
}

static void ensure()
{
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

QString MakerUrl() { return QStringLiteral("https://tessaly.example.jp/"); }

const QString &MessageFooter()
{
    static const QString hyphens(41, QLatin1Char('-'));
    static const QString footer = QStringLiteral("\r\n\r\n") + hyphens + QStringLiteral("\r\n")
        + MakerUrl() + QStringLiteral("\r\n")
        + QStringLiteral("このメッセージはTessalyで作成しています") + QStringLiteral("\r\n") + hyphens;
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
