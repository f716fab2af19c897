#pragma once
// The user's own settings as one file, to take them to another computer: the
// navi and evaluation templates, the personal data with its quotation labels,
// the two icon lists (with the icon files themselves), the list tabs of every
// account and the registered login IDs. Passwords are never in it: they stay
// in the keyring, and an account the import adds gets its password in the
// settings dialog.
//
// The file is UTF-8 JSON, one object:
//   { "format": "Tessaly-settings", "version": 1, "created": ISO date and time,
//     "sha256": hex digest of the compact JSON text of "content",
//     "content": { "naviTemplates": [...], "evaluationTemplates": [...],
//                  "personalData": {...}, "quotationLists": {...},
//                  "icons": {"bidIcon": [...], "naviTemplateIcon": [...]},
//                  "tabs": [...], "logins": [...] } }
// JSON because the user can read what leaves the computer (no password, no
// deal) in any text editor, Qt reads it without an engine, and the icons
// travel inside as Base64. The digest tells a damaged file (or one changed by
// hand) from a whole one; the format name and version tell a foreign file and
// one from a newer Tessaly. Each is refused before anything is changed.
//
// Importing replaces the templates, the personal data, the quotation labels
// and the icon lists by the file's; list tabs and login IDs are added where
// the account has none of that name, so the auctions filed in the existing
// tabs stay where they are. The rows change in one transaction and setting.ini
// in one replacement: either all of it is imported or nothing.
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace SettingsTransfer {

// What a file holds, counted for the question before the import.
struct Counts
{
    int naviTemplates = 0;   // templates, not folders
    int naviFolders = 0;
    int evaluationTemplates = 0;
    bool personalData = false;
    int icons = 0;
    int tabs = 0;
    int logins = 0;
};
QString Describe(const Counts &counts);   // "ナビテンプレート 12件（フォルダ 2）、…"

// The settings of this data folder (main connection and setting.ini) as the
// file's bytes.
QByteArray Export(const QString &dataFolder);
// Export written whole as `path` (beside it first, then renamed); false with
// a message for the user.
bool ExportTo(const QString &path, QString *message);

struct Loaded
{
    bool ok = false;
    QString message;      // when !ok: why the file is refused (nothing changed)
    QJsonObject content;
    Counts counts;
};
// Reads and checks a file: its format, version and digest, and every part's
// shape (types, names unique and not empty, a template tree without loose
// ends), so a file that passes imports without surprises.
Loaded Load(const QString &path);

struct Imported
{
    bool ok = false;
    QString message;             // when !ok: why nothing was imported
    QStringList newLogins;       // accounts added: they need their passwords
    QStringList iconFiles;       // icon files written into the data folder
};
// Imports a loaded file into this data folder (the main database open).
Imported Import(const Loaded &loaded, const QString &dataFolder);

} // namespace SettingsTransfer
