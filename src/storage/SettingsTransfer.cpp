/*
 * Moves a data folder's templates, personal data, quotation labels, icon lists, tabs and login IDs
 * into and out of one JSON file. Export gathers them into a content object and writes a header
 * ahead of it: format, version, creation time, program version and a SHA-256 of that content.
 * ExportTo stages the bytes beside the target and renames them into place. Load refuses anything
 * too large, foreign, newer, altered or failing checkContent, and only a Loaded with ok set
 * carries content. Import places icon files first, replaces or merges the database rows inside one
 * UserWrite::Run, and commits the setting.ini batch only after that write succeeds.
 */
#include "storage/SettingsTransfer.h"

#include "core/Constants.h"
#include "storage/Database.h"
#include "storage/EvaluationTemplateTable.h"
#include "storage/FileWrite.h"
#include "storage/IniFile.h"
#include "storage/LoginIdTable.h"
#include "storage/NaviTemplateTable.h"
#include "storage/PersonalDataTable.h"
#include "storage/Settings.h"
#include "storage/TemplateFlags.h"
#include "storage/UserWrite.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSqlQuery>

#include <exception>

namespace SettingsTransfer {
namespace {

// Written as the first field of every exported file; Load also looks for it in the first 4096
// bytes to tell a damaged file of this format from a foreign one.
const char *const kFormat = "Tessaly-settings";
// Load rejects files with a higher version and treats a missing or zero version as damage.
constexpr int kVersion = 1;
// 64 MiB: Load refuses larger files before reading them.
constexpr qint64 kMaxFileBytes = 64LL << 20;
// 1 MiB: larger icon files are neither exported nor read back by bytesOf for comparison.
constexpr qint64 kMaxIconBytes = 1 << 20;
// Each name is both a setting.ini section read by Settings::ReadIconList and a key under the
// file's "icons" object; Import indexes its icon lists by this order.
const char *const kIconKinds[] = {"bidIcon", "naviTemplateIcon"};

// Absolute path with the platform's separators, used only in messages.
QString shown(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Hex SHA-256 of the compact JSON of content alone, without the header fields. Load recomputes it
// from the parsed content, so it compares Qt's serialisation of the parsed object with the one
// made at export, not the file's own bytes.
QByteArray digestOf(const QJsonObject &content)
{
    return QCryptographicHash::hash(QJsonDocument(content).toJson(QJsonDocument::Compact), QCryptographicHash::Sha256)
        .toHex();
}

QJsonArray flagsJson(const TemplateFlags &flags)
{
    QJsonArray a;
    // One boolean per element of TemplateFlags, in its order.
    for (bool f : flags)
        a.append(f);
    return a;
}

TemplateFlags flagsOf(const QJsonValue &v)
{
    TemplateFlags flags{};
    const QJsonArray a = v.toArray();
    // Reads exactly five entries; an absent or non-boolean entry gives false, though checkContent
    // only passes arrays of five booleans.
    for (int i = 0; i < 5; ++i)
        flags[size_t(i)] = a.at(i).toBool();
    return flags;
}

// ---- collecting -------------------------------------------------------------------

QJsonArray naviTemplates()
{
    QJsonArray out;
    // Kept in TreeOrder; checkContent accepts any order because it resolves parents in a second
    // pass.
    for (const NaviTemplateRow &r : NaviTemplateTable().TreeOrder()) {
        QJsonObject o;
        o.insert(QStringLiteral("id"), r.id);
        o.insert(QStringLiteral("parentId"), r.parentId);
        o.insert(QStringLiteral("name"), r.saveName);
        o.insert(QStringLiteral("folder"), r.folder);
        o.insert(QStringLiteral("subject"), r.subject);
        o.insert(QStringLiteral("message"), r.message);
        o.insert(QStringLiteral("flags"), flagsJson(r.flags));
        o.insert(QStringLiteral("sortNumber"), r.sortNumber);
        o.insert(QStringLiteral("serialSortNumber"), r.serialSortNumber);
        o.insert(QStringLiteral("expanded"), r.expanded);
        o.insert(QStringLiteral("icon"), r.iconFilePath);
        out.append(o);
    }
    return out;
}

QJsonArray evaluationTemplates()
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "SELECT SaveName,Evaluation,Message,SortNumber,FirstFlg,PaymentFlg,ReceiptFlg,EvaluationFlg,EndFlg "
        "FROM T_EvaluationTemplate ORDER BY SortNumber,rowid"));
    Db::Exec(q);
    QJsonArray out;
    while (q.next()) {
        QJsonObject o;
        o.insert(QStringLiteral("name"), q.value(0).toString());
        // A NULL rating is exported as -1, which checkContent accepts as the lowest value and
        // Import turns back into NULL.
        o.insert(QStringLiteral("evaluation"), q.value(1).isNull() ? -1 : q.value(1).toInt());
        o.insert(QStringLiteral("message"), q.value(2).toString());
        o.insert(QStringLiteral("sortNumber"), q.value(3).toInt());
        o.insert(QStringLiteral("flags"), flagsJson(TemplateFlagColumns::Read(q, 4)));
        out.append(o);
    }
    return out;
}

QJsonObject personalData()
{
    const PersonalDataTable::PersonalData p = PersonalDataTable::Read();
    return {{QStringLiteral("name"), p.name},         {QStringLiteral("namePhonetic"), p.namePhonetic},
            {QStringLiteral("post"), p.post},         {QStringLiteral("address1"), p.address1},
            {QStringLiteral("tel"), p.tel},           {QStringLiteral("mail"), p.mail}};
}

QJsonObject quotationLists(const IniFile &ini)
{
    QJsonObject o;
    // One array per quotation list name, all read from the same personal-info quotation section.
    for (const QString &name : Settings::PersonalInfoQuotationListNames())
        o.insert(name, QJsonArray::fromStringList(
                           Settings::ReadTextList(ini, QString::fromLatin1(Tessaly::SectionPersonalInfoQuotation), name)));
    return o;
}

QJsonObject icons(const IniFile &ini, const QString &dataFolder)
{
    QJsonObject o;
    for (const char *kind : kIconKinds) {
        QJsonArray list;
        for (const Settings::IconEntry &e : Settings::ReadIconList(ini, QString::fromLatin1(kind), dataFolder)) {
            QJsonObject item;
            item.insert(QStringLiteral("label"), e.label);
            // Stored in the form Settings::ToStoredIconPath gives, which placeIcons resolves
            // against the importing data folder with FromStoredIconPath.
            item.insert(QStringLiteral("path"), Settings::ToStoredIconPath(e.path, dataFolder));
            QFile f(e.path);
            // The bytes go in only when the file is at most 1 MiB and opens; without a "file" key,
            // placeIcons keeps the stored path as it is.
            if (f.size() <= kMaxIconBytes && f.open(QIODevice::ReadOnly))
                item.insert(QStringLiteral("file"), QString::fromLatin1(f.readAll().toBase64()));
            list.append(item);
        }
        o.insert(QString::fromLatin1(kind), list);
    }
    return o;
}

QJsonArray tabs()
{
    // TabId is left out: Import gives each added tab a new id.
    QSqlQuery q = Db::CreateQuery(
        QStringLiteral("SELECT LoginId,TabName,SortNumber FROM T_TabMaster ORDER BY LoginId,SortNumber,rowid"));
    Db::Exec(q);
    QJsonArray out;
    while (q.next())
        out.append(QJsonObject{{QStringLiteral("login"), q.value(0).toString()},
                               {QStringLiteral("name"), q.value(1).toString()},
                               {QStringLiteral("sortNumber"), q.value(2).toInt()}});
    return out;
}

QJsonArray logins()
{
    QJsonArray out;
    // Import uses main only when no main login is registered yet.
    for (const LoginIdTable::RegisteredLogin &l : LoginIdTable::ReadAll())
        out.append(QJsonObject{{QStringLiteral("login"), l.loginId}, {QStringLiteral("main"), l.main}});
    return out;
}

// ---- checking ---------------------------------------------------------------------

// Reads the parts of a file's content and keeps the first problem found.
class Check
{
public:
    // Empty until the first fail call; later failures do not replace it, so the message names the
    // first problem in checking order.
    QString problem;

    // Returns false in every case, recording what only when no problem is held yet.
    bool fail(const QString &what)
    {
        if (problem.isEmpty())
            problem = what;
        return false;
    }
    // A missing or non-array value records a problem and yields an empty array, so the caller's
    // loop does nothing; an array over max records a problem but is still returned whole.
    QJsonArray array(const QJsonObject &o, const char *key, int max)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isArray()) {
            fail(QStringLiteral("「%1」がありません").arg(QLatin1String(key)));
            return {};
        }
        if (v.toArray().size() > max)
            fail(QStringLiteral("「%1」が多すぎます").arg(QLatin1String(key)));
        return v.toArray();
    }
    QJsonObject object(const QJsonValue &v, const QString &where)
    {
        // A non-object yields an empty object, so every later field check on it fails too, but
        // only the first message is kept.
        if (!v.isObject())
            fail(QStringLiteral("%1の形が違います").arg(where));
        return v.toObject();
    }
    QString text(const QJsonObject &o, const char *key, const QString &where, bool required = false, int max = 1 << 20)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        // max counts UTF-16 code units of the QString; required also rejects text that is only
        // whitespace.
        if (!v.isString() || v.toString().size() > max || (required && v.toString().trimmed().isEmpty()))
            fail(QStringLiteral("%1の「%2」が正しくありません").arg(where, QLatin1String(key)));
        return v.toString();
    }
    int number(const QJsonObject &o, const char *key, const QString &where, int min, int max)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        // The default min - 1 puts a missing or non-numeric value below the range; the qint64
        // round trip rejects fractions, e.g. 2.5 becomes 2 and differs.
        const double d = v.toDouble(min - 1.0);
        if (!v.isDouble() || d != double(qint64(d)) || d < min || d > max)
            fail(QStringLiteral("%1の「%2」が正しくありません").arg(where, QLatin1String(key)));
        return int(d);
    }
    bool flag(const QJsonObject &o, const char *key, const QString &where)
    {
        if (!o.value(QLatin1String(key)).isBool())
            fail(QStringLiteral("%1の「%2」が正しくありません").arg(where, QLatin1String(key)));
        return o.value(QLatin1String(key)).toBool();
    }
    void flags(const QJsonObject &o, const QString &where)
    {
        const QJsonArray a = o.value(QStringLiteral("flags")).toArray();
        // Requires an array of exactly five booleans, matching what flagsOf reads.
        bool ok = o.value(QStringLiteral("flags")).isArray() && a.size() == 5;
        for (const QJsonValue &v : a)
            ok = ok && v.isBool();
        if (!ok)
            fail(QStringLiteral("%1のフラグが正しくありません").arg(where));
    }
};

// The whole content; fills `counts`. Empty when it may be imported.
QString checkContent(const QJsonObject &content, Counts *counts)
{
    // Every check runs even after a failure, so counts are filled from all entries while only the
    // first problem is returned; the counters are incremented rather than reset, so they are
    // expected to start from zero.
    Check c;
    // Navi templates: a tree whose every parent is a folder of the file.
    const QJsonArray navi = c.array(content, "naviTemplates", 100000);
    // names is case-folded and shared by folders and templates, so a folder named inbox and a
    // template named Inbox clash.
    QSet<QString> ids, folders, names;
    for (const QJsonValue &v : navi) {
        const QJsonObject o = c.object(v, QStringLiteral("ナビテンプレート"));
        // Built from the raw name so messages can still name an entry whose name fails its own
        // check.
        const QString where = QStringLiteral("ナビテンプレート「%1」").arg(o.value(QStringLiteral("name")).toString());
        const QString id = c.text(o, "id", where, true, 64);
        const QString name = c.text(o, "name", where, true, 1000);
        const bool folder = c.flag(o, "folder", where);
        c.text(o, "parentId", where, true, 64);
        c.number(o, "subject", where, 0, 4);
        c.text(o, "message", where);
        c.flags(o, where);
        c.number(o, "sortNumber", where, 0, 1000000);
        c.number(o, "serialSortNumber", where, 0, 1000000);
        c.flag(o, "expanded", where);
        c.text(o, "icon", where, false, 4096);
        // An id may neither repeat nor equal the top-level id, which the parent check below
        // accepts as the tree's root.
        if (id == NaviTemplateTable::TopLevelId() || ids.contains(id))
            c.fail(QStringLiteral("%1の識別子が重複しています").arg(where));
        if (names.contains(name.toCaseFolded()))
            c.fail(QStringLiteral("%1の名前が重複しています").arg(where));
        ids.insert(id);
        names.insert(name.toCaseFolded());
        if (folder)
            folders.insert(id);
        (folder ? counts->naviFolders : counts->naviTemplates)++;
    }
    // A second pass, because a parent folder may come after its children in the array; the parent
    // must be an id marked as a folder, or the top-level id.
    for (const QJsonValue &v : navi) {
        const QString parent = v.toObject().value(QStringLiteral("parentId")).toString();
        if (parent != NaviTemplateTable::TopLevelId() && !folders.contains(parent))
            c.fail(QStringLiteral("ナビテンプレート「%1」の入っているフォルダがありません")
                       .arg(v.toObject().value(QStringLiteral("name")).toString()));
    }

    const QJsonArray evaluation = c.array(content, "evaluationTemplates", 100000);
    names.clear();
    for (const QJsonValue &v : evaluation) {
        const QJsonObject o = c.object(v, QStringLiteral("評価テンプレート"));
        const QString where = QStringLiteral("評価テンプレート「%1」").arg(o.value(QStringLiteral("name")).toString());
        const QString name = c.text(o, "name", where, true, 1000);
        // -1 stands for no rating; otherwise the value is bounded by
        // EvaluationTemplateTable::Ratings(), so with five ratings the range is -1 to 4.
        c.number(o, "evaluation", where, -1, int(EvaluationTemplateTable::Ratings().size()) - 1);
        c.text(o, "message", where);
        c.number(o, "sortNumber", where, 0, 1000000);
        c.flags(o, where);
        if (names.contains(name.toCaseFolded()))
            c.fail(QStringLiteral("%1の名前が重複しています").arg(where));
        names.insert(name.toCaseFolded());
    }
    // Counted as the array's size, including entries that failed a check.
    counts->evaluationTemplates = int(evaluation.size());

    const QJsonObject personal = c.object(content.value(QStringLiteral("personalData")), QStringLiteral("個人情報"));
    // personalData becomes true once any of the six fields is non-empty; every field is still
    // checked.
    for (const char *key : {"name", "namePhonetic", "post", "address1", "tel", "mail"})
        counts->personalData = !c.text(personal, key, QStringLiteral("個人情報"), false, 10000).isEmpty() || counts->personalData;

    const QJsonObject lists = c.object(content.value(QStringLiteral("quotationLists")), QStringLiteral("引用の見出し"));
    for (const QString &name : Settings::PersonalInfoQuotationListNames()) {
        // Each list named by Settings must be present as an array of at most 10000 non-empty
        // strings.
        const QJsonArray a = c.array(lists, name.toLatin1().constData(), 10000);
        for (const QJsonValue &item : a)
            if (!item.isString() || item.toString().isEmpty())
                c.fail(QStringLiteral("引用の見出し「%1」が正しくありません").arg(name));
    }

    const QJsonObject iconLists = c.object(content.value(QStringLiteral("icons")), QStringLiteral("アイコン"));
    for (const char *kind : kIconKinds) {
        for (const QJsonValue &v : c.array(iconLists, kind, 10000)) {
            const QJsonObject o = c.object(v, QStringLiteral("アイコン"));
            const QString where = QStringLiteral("アイコン「%1」").arg(o.value(QStringLiteral("label")).toString());
            c.text(o, "label", where, false, 1000);
            c.text(o, "path", where, true, 4096);
            // The file is optional; the limit of 2 MiB characters covers the base64 of a 1 MiB
            // icon, which is 1398104 characters.
            if (o.contains(QStringLiteral("file")))
                c.text(o, "file", where, false, int(kMaxIconBytes * 2));
            // Counted whether or not the entry carries file bytes.
            ++counts->icons;
        }
    }

    QSet<QString> tabNames;
    for (const QJsonValue &v : c.array(content, "tabs", 100000)) {
        const QJsonObject o = c.object(v, QStringLiteral("タブ"));
        const QString where = QStringLiteral("タブ「%1」").arg(o.value(QStringLiteral("name")).toString());
        const QString login = c.text(o, "login", where, true, 255);
        const QString name = c.text(o, "name", where, true, 1000);
        c.number(o, "sortNumber", where, 0, 1000000);
        // Tab names need only be unique per login, compared case-folded; the newline keeps login
        // and name apart, so a tab Sold under login A and one under login B are different keys.
        const QString key = login.toCaseFolded() + QLatin1Char('\n') + name.toCaseFolded();
        if (tabNames.contains(key))
            c.fail(QStringLiteral("%1の名前が重複しています").arg(where));
        tabNames.insert(key);
        ++counts->tabs;
    }
    QSet<QString> loginIds;
    for (const QJsonValue &v : c.array(content, "logins", 10000)) {
        const QJsonObject o = c.object(v, QStringLiteral("ログインID"));
        const QString login = c.text(o, "login", QStringLiteral("ログインID"), true, 255);
        c.flag(o, "main", QStringLiteral("ログインID"));
        // Login IDs must be unique when compared case-folded.
        if (loginIds.contains(login.toCaseFolded()))
            c.fail(QStringLiteral("ログインID「%1」が重複しています").arg(login));
        loginIds.insert(login.toCaseFolded());
        ++counts->logins;
    }
    // Empty when no check failed.
    return c.problem;
}

// ---- importing ----------------------------------------------------------------------

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    // Empty for a file over 1 MiB or one that cannot be opened, so such a file never equals
    // non-empty icon bytes.
    return f.size() <= kMaxIconBytes && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file name in `folder` not taken yet, from `name`.
QString freeFileName(const QString &folder, const QString &name)
{
    const QFileInfo fi(name);
    QString candidate = name;
    // Tries name first, then the base name with -2, -3 and so on before the suffix, e.g. a.ico,
    // a-2.ico, a-3.ico, until no file of that name exists in folder.
    for (int n = 2; QFileInfo::exists(QDir(folder).filePath(candidate)); ++n)
        candidate = fi.completeBaseName() + QStringLiteral("-%1.").arg(n) + fi.suffix();
    return QDir(folder).filePath(candidate);
}

// Puts the icon files of the file into this data folder where they are not
// there already; returns the stored path of each icon as it is to be stored
// here (by kind and old stored path), the files written in *written.
bool placeIcons(const QJsonObject &iconLists, const QString &dataFolder, QHash<QString, QString> *mapped,
                QStringList *written, QString *error)
{
    // Target folder for every icon that cannot keep its own place.
    const QString iconFolder = QDir(dataFolder).filePath(QStringLiteral("icons"));
    for (const char *kind : kIconKinds) {
        for (const QJsonValue &v : iconLists.value(QLatin1String(kind)).toArray()) {
            const QJsonObject o = v.toObject();
            const QString stored = o.value(QStringLiteral("path")).toString();
            // Keyed by kind and stored path, so the same path within one kind is placed once,
            // while an equal path in the other kind is handled on its own.
            const QString key = QLatin1String(kind) + QLatin1Char('\n') + stored;
            if (mapped->contains(key))
                continue;
            if (!o.contains(QStringLiteral("file"))) {
                mapped->insert(key, stored);   // the file was missing there too
                continue;
            }
            const QByteArray bytes = QByteArray::fromBase64(o.value(QStringLiteral("file")).toString().toLatin1());
            const QString here = Settings::FromStoredIconPath(stored, dataFolder);
            // The file already here holds the same bytes, so the stored path is kept and nothing
            // is written.
            if (QFileInfo(here).isFile() && bytesOf(here) == bytes) {
                mapped->insert(key, stored);
                continue;
            }
            // In the data folder's "icons" it keeps its place when that is
            // free; anything else goes there under its own file name (a path
            // from the file never places a file anywhere else).
            QString target;
            // The resolved path relative to the data folder, checked below so that a kept place
            // stays inside icons.
            const QString inFolder = QDir(dataFolder).relativeFilePath(here);
            // Keeps its place only when the stored path starts with the application-path token,
            // nothing exists at the resolved path, and that path lies under icons without any ..
            // part.
            if (stored.startsWith(QLatin1String(Tessaly::AppPathToken)) && !QFileInfo::exists(here)
                && inFolder.startsWith(QLatin1String("icons/")) && !inFolder.contains(QLatin1String(".."))) {
                target = here;
            } else {
                // Backslashes become slashes first, so the last part of a Windows path is taken as
                // the file name on any platform.
                QString name = QFileInfo(QString(stored).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
                // An empty name or one starting with a dot is replaced by icon.ico.
                if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
                    name = QStringLiteral("icon.ico");
                // Brought by an earlier import: used again.
                const QString earlier = QDir(iconFolder).filePath(name);
                if (QFileInfo(earlier).isFile() && bytesOf(earlier) == bytes) {
                    mapped->insert(key, Settings::ToStoredIconPath(earlier, dataFolder));
                    continue;
                }
                // Never overwrites: a name already taken by other bytes gets a numbered name.
                target = freeFileName(iconFolder, name);
            }
            FileWrite::Failure failure;
            // On a failed folder creation or write the partial target is removed; files written
            // for earlier icons stay in *written for the caller to remove.
            if (!QDir().mkpath(QFileInfo(target).absolutePath())
                || !FileWrite::WriteWhole(target, bytes, &failure)) {
                QFile::remove(target);
                *error = QStringLiteral("アイコンのファイル「%1」を書き込めません（%2）。")
                             .arg(shown(target), failure.text);
                return false;
            }
            written->append(target);
            // Maps the old stored path to the stored form of where the file now is.
            mapped->insert(key, Settings::ToStoredIconPath(target, dataFolder));
        }
    }
    return true;
}

void run(QSqlQuery &q)
{
    Db::Exec(q);
}

} // namespace

QString Describe(const Counts &n)
{
    // Joins the counts into one line for the user, separated by the Japanese comma.
    QStringList parts;
    parts << QStringLiteral("ナビテンプレート %1件（フォルダ %2）").arg(n.naviTemplates).arg(n.naviFolders)
          << QStringLiteral("評価テンプレート %1件").arg(n.evaluationTemplates)
          << (n.personalData ? QStringLiteral("個人情報あり") : QStringLiteral("個人情報なし"))
          << QStringLiteral("アイコン %1件").arg(n.icons) << QStringLiteral("タブ %1件").arg(n.tabs)
          << QStringLiteral("ログインID %1件").arg(n.logins);
    return parts.join(QStringLiteral("、"));
}

QByteArray Export(const QString &dataFolder)
{
    // setting.ini of dataFolder supplies the quotation and icon lists; the other collectors take
    // no folder and read through Db.
    IniFile ini(QDir(dataFolder).filePath(QStringLiteral("setting.ini")));
    QJsonObject content;
    content.insert(QStringLiteral("naviTemplates"), naviTemplates());
    content.insert(QStringLiteral("evaluationTemplates"), evaluationTemplates());
    content.insert(QStringLiteral("personalData"), personalData());
    content.insert(QStringLiteral("quotationLists"), quotationLists(ini));
    content.insert(QStringLiteral("icons"), icons(ini, dataFolder));
    content.insert(QStringLiteral("tabs"), tabs());
    content.insert(QStringLiteral("logins"), logins());
    // Written by hand so the format name and version open the file (JSON
    // objects are otherwise written in key order): a file cut short still
    // tells that it was ours.
    auto field = [](const char *key, const QJsonValue &v) {
        const QByteArray pair = QJsonDocument(QJsonObject{{QLatin1String(key), v}}).toJson(QJsonDocument::Compact);
        // Serialises a one-key object and drops its braces, e.g. {"version":1} becomes
        // "version":1.
        return pair.mid(1, pair.size() - 2);
    };
    QByteArray out = "{\n";
    out += "    " + field("format", QString::fromLatin1(kFormat)) + ",\n";
    out += "    " + field("version", kVersion) + ",\n";
    out += "    " + field("created", QDateTime::currentDateTime().toString(Qt::ISODate)) + ",\n";
    out += "    " + field("program", Tessaly::ProgramVersion()) + ",\n";
    // The digest covers only content, so the creation time and program version do not enter Load's
    // comparison.
    out += "    " + field("sha256", QString::fromLatin1(digestOf(content))) + ",\n";
    // The indented document ends with a newline, so the closing brace follows on its own line.
    out += "    \"content\": " + QJsonDocument(content).toJson(QJsonDocument::Indented) + "}\n";
    return out;
}

bool ExportTo(const QString &path, QString *message)
{
    QByteArray bytes;
    // Export's failures arrive as std::exception; their text becomes the message and no file is
    // touched.
    try {
        bytes = Export(Tessaly::AppDirectory());
    } catch (const std::exception &e) {
        *message = QString::fromUtf8(e.what());
        return false;
    }
    // Written whole under path.new and renamed over path only after the write succeeds; on any
    // failure the staged file is removed.
    const QString staged = path + QStringLiteral(".new");
    FileWrite::Failure failure;
    if (!FileWrite::WriteWhole(staged, bytes, &failure) || !FileWrite::Rename(staged, path, &failure)) {
        QFile::remove(staged);
        *message = QStringLiteral("設定を「%1」に書き出せませんでした（%2）。ディスクの空きと、"
                                  "保存先に書き込みできるかを確かめてください。")
                       .arg(shown(path), failure.text);
        return false;
    }
    return true;
}

Loaded Load(const QString &path)
{
    // Every failure returns with ok unset and a message ending with the note that nothing was
    // changed.
    Loaded r;
    const QString nothing = QStringLiteral("何も変更していません。");
    const QString foreign = QStringLiteral("「%1」はTessalyの設定ファイルではありません（%2）。") + nothing;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        r.message = QStringLiteral("「%1」を開けません（%2）。").arg(shown(path), f.errorString()) + nothing;
        return r;
    }
    // Checked after opening, so an unreadable file reports the open error instead.
    if (f.size() > kMaxFileBytes) {
        r.message = foreign.arg(shown(path), QStringLiteral("大きすぎます"));
        return r;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &parseError);
    const QJsonObject file = doc.object();
    // Invalid JSON, a non-object root or a wrong format field all lead here.
    if (doc.isNull() || !doc.isObject() || file.value(QStringLiteral("format")).toString() != QLatin1String(kFormat)) {
        // A file that begins like ours but does not read to the end was cut
        // short or damaged; anything else is another program's file.
        const bool ours = f.seek(0) && f.read(4096).contains(kFormat);
        r.message = ours ? QStringLiteral("「%1」は壊れているため取り込めません（%2）。").arg(shown(path), parseError.errorString())
                               + nothing
                         : foreign.arg(shown(path), QStringLiteral("形式が違います"));
        return r;
    }
    // A missing or non-numeric version reads as 0, which passes this check and is rejected as
    // missing below.
    const int version = file.value(QStringLiteral("version")).toInt(0);
    if (version > kVersion) {
        r.message = QStringLiteral("「%1」はこのTessalyより新しいバージョンで書き出された設定ファイルです（形式 %2）。"
                                   "新しいバージョンのTessalyで取り込んでください。")
                        .arg(shown(path))
                        .arg(version)
                    + nothing;
        return r;
    }
    // A missing content reads as an empty object, which the digest comparison or checkContent then
    // rejects.
    const QJsonObject content = file.value(QStringLiteral("content")).toObject();
    QString problem;
    if (version < 1)
        problem = QStringLiteral("形式の番号がありません");
    else if (file.value(QStringLiteral("sha256")).toString().toLatin1() != digestOf(content))
        problem = QStringLiteral("中身が書き出したときと違います");
    else
        problem = checkContent(content, &r.counts);
    if (!problem.isEmpty()) {
        r.message = QStringLiteral("「%1」は壊れているため取り込めません（%2）。").arg(shown(path), problem) + nothing;
        return r;
    }
    // content is handed on only after every check passed; Import reads its fields without checking
    // them again.
    r.ok = true;
    r.content = content;
    return r;
}

Imported Import(const Loaded &loaded, const QString &dataFolder)
{
    Imported result;
    // A failed Load's message is passed on and nothing is touched.
    if (!loaded.ok) {
        result.message = loaded.message;
        return result;
    }
    const QJsonObject &content = loaded.content;
    QHash<QString, QString> iconPath;
    // Icons are placed before any database change, so a failure here removes the files written so
    // far and leaves the rows and setting.ini as they were.
    if (!placeIcons(content.value(QStringLiteral("icons")).toObject(), dataFolder, &iconPath, &result.iconFiles,
                    &result.message)) {
        for (const QString &f : std::as_const(result.iconFiles))
            QFile::remove(f);
        result.iconFiles.clear();
        result.message += QStringLiteral("何も取り込んでいません。");
        return result;
    }

    // Collects the setting.ini changes made inside the write below; they are prepared there and
    // committed only after the rows are stored.
    IniFile::Batch batch(QDir(dataFolder).filePath(QStringLiteral("setting.ini")));
    const StoreResult stored = UserWrite::Run([&](StoreResult &) {
        // Navi templates, evaluation templates and personal data replace what is there; tabs and
        // login IDs below are merged instead.
        QSqlQuery clear = Db::CreateQuery(QStringLiteral("DELETE FROM T_NaviTemplate"));
        run(clear);
        QSqlQuery navi = Db::CreateQuery(QStringLiteral(
            "INSERT INTO T_NaviTemplate(SaveName,Subject,Message,FirstFlg,PaymentFlg,ReceiptFlg,EvaluationFlg,EndFlg,"
            "NaviTemplateId,ParentId,FolderFlg,SortNumber,SerialSortNumber,ExpandFlg,IconFilePath) "
            "VALUES(:DATA_SAVENAME,:DATA_SUBJECT,:DATA_MSG,:DATA_FIRST_FLG,:DATA_PAYMENT_FLG,:DATA_RECEIPT_FLG,"
            ":DATA_EVALUATION_FLG,:DATA_END_FLG,:DATA_NAVI_TEMPLATE_ID,:DATA_PARENT_ID,:DATA_FOLDER_FLG,"
            ":DATA_SORT_NUMBER,:DATA_SERIAL_SORT_NUMBER,:DATA_EXPAND_FLG,:DATA_ICON_FILE_PATH)"));
        for (const QJsonValue &v : content.value(QStringLiteral("naviTemplates")).toArray()) {
            const QJsonObject o = v.toObject();
            const QString icon = o.value(QStringLiteral("icon")).toString();
            navi.bindValue(QStringLiteral(":DATA_SAVENAME"), o.value(QStringLiteral("name")).toString());
            navi.bindValue(QStringLiteral(":DATA_SUBJECT"), o.value(QStringLiteral("subject")).toInt());
            navi.bindValue(QStringLiteral(":DATA_MSG"), o.value(QStringLiteral("message")).toString());
            TemplateFlagColumns::Bind(navi, flagsOf(o.value(QStringLiteral("flags"))));
            navi.bindValue(QStringLiteral(":DATA_NAVI_TEMPLATE_ID"), o.value(QStringLiteral("id")).toString());
            navi.bindValue(QStringLiteral(":DATA_PARENT_ID"), o.value(QStringLiteral("parentId")).toString());
            navi.bindValue(QStringLiteral(":DATA_FOLDER_FLG"), o.value(QStringLiteral("folder")).toBool() ? 1 : 0);
            navi.bindValue(QStringLiteral(":DATA_SORT_NUMBER"), o.value(QStringLiteral("sortNumber")).toInt());
            navi.bindValue(QStringLiteral(":DATA_SERIAL_SORT_NUMBER"), o.value(QStringLiteral("serialSortNumber")).toInt());
            navi.bindValue(QStringLiteral(":DATA_EXPAND_FLG"), o.value(QStringLiteral("expanded")).toBool() ? 1 : 0);
            // Uses the icon's new stored path when placeIcons mapped it, otherwise the path from
            // the file.
            navi.bindValue(QStringLiteral(":DATA_ICON_FILE_PATH"),
                           iconPath.value(QStringLiteral("naviTemplateIcon\n") + icon, icon));
            run(navi);
        }

        QSqlQuery clearEvaluation = Db::CreateQuery(QStringLiteral("DELETE FROM T_EvaluationTemplate"));
        run(clearEvaluation);
        QSqlQuery evaluation = Db::CreateQuery(QStringLiteral(
            "INSERT INTO T_EvaluationTemplate(SaveName,Evaluation,Message,SortNumber,FirstFlg,PaymentFlg,ReceiptFlg,"
            "EvaluationFlg,EndFlg) VALUES(:DATA_SAVENAME,:DATA_EVA,:DATA_MSG,:DATA_SORTNUMBER,:DATA_FIRST_FLG,"
            ":DATA_PAYMENT_FLG,:DATA_RECEIPT_FLG,:DATA_EVALUATION_FLG,:DATA_END_FLG)"));
        for (const QJsonValue &v : content.value(QStringLiteral("evaluationTemplates")).toArray()) {
            const QJsonObject o = v.toObject();
            const int rating = o.value(QStringLiteral("evaluation")).toInt();
            evaluation.bindValue(QStringLiteral(":DATA_SAVENAME"), o.value(QStringLiteral("name")).toString());
            // -1 is stored as NULL, mirroring the export.
            evaluation.bindValue(QStringLiteral(":DATA_EVA"), rating < 0 ? QVariant() : QVariant(rating));
            evaluation.bindValue(QStringLiteral(":DATA_MSG"), o.value(QStringLiteral("message")).toString());
            evaluation.bindValue(QStringLiteral(":DATA_SORTNUMBER"), o.value(QStringLiteral("sortNumber")).toInt());
            TemplateFlagColumns::Bind(evaluation, flagsOf(o.value(QStringLiteral("flags"))));
            run(evaluation);
        }

        const QJsonObject p = content.value(QStringLiteral("personalData")).toObject();
        PersonalDataTable::Replace({p.value(QStringLiteral("name")).toString(),
                                    p.value(QStringLiteral("namePhonetic")).toString(),
                                    p.value(QStringLiteral("post")).toString(),
                                    p.value(QStringLiteral("address1")).toString(),
                                    p.value(QStringLiteral("tel")).toString(), p.value(QStringLiteral("mail")).toString()});

        // Tabs: added behind the account's own, where it has none of that
        // name; the auctions filed in its tabs stay.
        QHash<QString, QSet<QString>> tabNames, tabIds;
        QHash<QString, int> lastSort;
        // Existing tab names, ids and the highest sort number per login, keyed by the case-folded
        // login.
        QSqlQuery existing = Db::CreateQuery(QStringLiteral("SELECT LoginId,TabName,TabId,SortNumber FROM T_TabMaster"));
        run(existing);
        while (existing.next()) {
            const QString login = existing.value(0).toString().toCaseFolded();
            tabNames[login].insert(existing.value(1).toString().toCaseFolded());
            tabIds[login].insert(existing.value(2).toString());
            lastSort[login] = qMax(lastSort.value(login), existing.value(3).toInt());
        }
        QSqlQuery addTab = Db::CreateQuery(QStringLiteral(
            "INSERT INTO T_TabMaster(TabId,TabName,LoginId,SortNumber) VALUES(:TAB_ID,:DATA_TABNAME,:LOGIN_ID,:SORT_NUMBER)"));
        for (const QJsonValue &v : content.value(QStringLiteral("tabs")).toArray()) {
            const QJsonObject o = v.toObject();
            const QString login = o.value(QStringLiteral("login")).toString();
            const QString key = login.toCaseFolded();
            const QString name = o.value(QStringLiteral("name")).toString();
            // A tab whose name the login already has, compared case-folded, is skipped, so
            // importing the same file twice adds no tabs.
            if (tabNames[key].contains(name.toCaseFolded()))
                continue;
            QString id;
            // Draws five-digit random ids until one is not used by this login's tabs.
            do
                id = Db::RandomNumberText(5);
            while (tabIds[key].contains(id));
            tabIds[key].insert(id);
            tabNames[key].insert(name.toCaseFolded());
            // Sorted after the login's highest: with existing sort numbers 1 to 3 the added tabs
            // get 4, 5 and so on, and a login with no tabs starts at 1.
            lastSort[key] = lastSort.value(key) + 1;
            addTab.bindValue(QStringLiteral(":TAB_ID"), id);
            addTab.bindValue(QStringLiteral(":DATA_TABNAME"), name);
            addTab.bindValue(QStringLiteral(":LOGIN_ID"), login);
            addTab.bindValue(QStringLiteral(":SORT_NUMBER"), lastSort.value(key));
            run(addTab);
        }

        // Login IDs: added where not registered; the main one stays unless
        // there is none.
        const QVector<LoginIdTable::RegisteredLogin> registered = LoginIdTable::ReadAll();
        QSet<QString> known;
        bool hasMain = false;
        for (const LoginIdTable::RegisteredLogin &l : registered) {
            known.insert(l.loginId.toCaseFolded());
            hasMain = hasMain || l.main;
        }
        for (const QJsonValue &v : content.value(QStringLiteral("logins")).toArray()) {
            const QString login = v.toObject().value(QStringLiteral("login")).toString();
            if (known.contains(login.toCaseFolded()))
                continue;
            // A new login becomes main only if none is registered yet and the file marks it main;
            // after that, hasMain stops any further one.
            const bool main = !hasMain && v.toObject().value(QStringLiteral("main")).toBool();
            hasMain = hasMain || main;
            LoginIdTable::Register(login, main);
            known.insert(login.toCaseFolded());
            // Reported to the caller, and cleared again if the write fails.
            result.newLogins << login;
        }

        // setting.ini: the quotation labels and the icon lists, written whole
        // beside the old file before the rows are committed.
        IniFile ini(QDir(dataFolder).filePath(QStringLiteral("setting.ini")));
        const QString section = QString::fromLatin1(Tessaly::SectionPersonalInfoQuotation);
        const QJsonObject lists = content.value(QStringLiteral("quotationLists")).toObject();
        for (const QString &name : Settings::PersonalInfoQuotationListNames()) {
            QStringList items;
            for (const QJsonValue &item : lists.value(name).toArray())
                items << item.toString();
            // Passes the count of entries now stored under that name together with the new items.
            Settings::WriteTextList(ini, section, name, int(Settings::ReadTextList(ini, section, name).size()), items);
        }
        // Indexed like kIconKinds; each stored path is mapped through iconPath and resolved to a
        // path in this data folder.
        QVector<Settings::IconEntry> iconLists[2];
        const QJsonObject iconsJson = content.value(QStringLiteral("icons")).toObject();
        for (int k = 0; k < 2; ++k) {
            for (const QJsonValue &v : iconsJson.value(QLatin1String(kIconKinds[k])).toArray()) {
                const QJsonObject o = v.toObject();
                const QString stored = o.value(QStringLiteral("path")).toString();
                const QString here = iconPath.value(QLatin1String(kIconKinds[k]) + QLatin1Char('\n') + stored, stored);
                iconLists[k].append({o.value(QStringLiteral("label")).toString(),
                                     Settings::FromStoredIconPath(here, dataFolder)});
            }
        }
        Settings::SaveIconLists(ini, iconLists[0], iconLists[1], dataFolder);
        QString error;
        // Prepared inside the write, so a failure to stage setting.ini is returned as the write's
        // error.
        if (!batch.Prepare(&error))
            return error;
        return QString();
    });
    QString notReplaced;
    // The rows are stored but setting.ini could not be replaced: ok is still set, the written icon
    // files stay, and the message says which parts were left out.
    if (stored.ok && !batch.Commit(&notReplaced)) {
        result.ok = true;
        result.message = notReplaced + QStringLiteral("\nテンプレート、個人情報、タブ、ログインIDは取り込みましたが、"
                                                      "引用の見出しとアイコンの一覧は取り込んでいません。");
        return result;
    }
    // A failed write drops the batch and the new icon files, and no login is reported as new.
    if (!stored.ok) {
        batch.Discard();
        for (const QString &f : std::as_const(result.iconFiles))
            QFile::remove(f);
        result.iconFiles.clear();
        result.newLogins.clear();
        result.message = stored.message + QStringLiteral("\n何も取り込んでいません。");
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace SettingsTransfer
