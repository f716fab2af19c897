#pragma once
// Whether the maker publishes a newer program or database layout. The update
// folder's "version.txt" announces, one per line: the newest program version
// (the first line must contain "ExeVersion"), the newest database layout
// version, "1" when the update is to be taken without asking, and the SHA-256
// of the published update file. Each value is the text after the line's first
// "=".
//
// Made on the GUI thread (it reads the settings), Run() on a worker thread
// (it asks the network), the results read back on the GUI thread. An answer
// that is missing, too large, not announced over a safe address or not made
// of numbers offers nothing.
#include <QByteArray>
#include <QString>

class IniFile;

class CheckVersion
{
public:
    struct Announcement
    {
        bool valid = false;
        double exeVersion = 0;
        double mdbVersion = 0;
        bool withoutAsking = false;
        QByteArray sha256;   // 32 bytes; empty when none was published
    };
    // Reads a "version.txt" text.
    static Announcement Parse(const QByteArray &text);

    // Records the database layout version in "MdbVersion" of section
    // "Version" (written only when it says something else).
    static void RecordLayoutVersion(IniFile &ini, int layoutVersion);

    // The largest "version.txt" read, in bytes.
    static constexpr qint64 MaxAnnouncementSize = 64 * 1024;

    // localExeVersion: this program's version; localMdbVersion: the layout
    // version of the database in use; updateFolder: the address of the folder.
    CheckVersion(double localExeVersion, double localMdbVersion, const QString &updateFolder);
    // For the window: this program's version, the layout version of the open
    // database (PRAGMA user_version; the program brings older files up to its
    // own) and the [Site] update folder. A layout at least as new as the
    // announced one offers no database update.
    static CheckVersion ForThisProgram();

    // How long to wait for "version.txt" to answer, in milliseconds.
    int TimeoutMs = 15 * 1000;

    // Fetches and compares. Blocks: call it off the GUI thread.
    void Run();
    // Compares an announcement already read (Run() does this).
    void Compare(const Announcement &a);

    bool ExeUpdateAvailable() const { return m_exeUpdate; }
    bool MdbUpdateAvailable() const { return m_mdbUpdate; }
    bool UpdateWithoutAsking() const { return m_withoutAsking; }
    // Where the update file is published, and its checksum (empty when none).
    QString UpdateFileUrl() const;
    QByteArray Sha256() const { return m_sha256; }

private:
    double m_localExe;
    double m_localMdb;
    QString m_folder;
    bool m_exeUpdate = false;
    bool m_mdbUpdate = false;
    bool m_withoutAsking = false;
    QByteArray m_sha256;
};
