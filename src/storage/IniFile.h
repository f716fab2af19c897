#pragma once
// setting.ini: an INI file in CP932, read and written key by key.
//
// Every call opens the file for its own duration: reads see what is on disk
// at that moment, and every write has reached the file (atomically, through a
// temporary file that replaces it) when the call returns. A missing or
// unreadable file reads as an empty file; the next write creates it.
//
// A group of keys that belong together (the window state written at close, a
// settings dialog's OK) is written inside an `IniFile::Batch`: every IniFile of
// that path then reads and writes one copy in memory, and the file is replaced
// once, when the outermost batch ends, so it is either wholly old or wholly new.
//
// Section and key names compare without regard to case. A value enclosed in
// one pair of double quotes is read without them. Lines the program does not
// know (comments, other sections, malformed lines) are kept byte for byte when
// the file is rewritten.
#include <QByteArray>
#include <QString>
#include <QVector>

#include "core/Constants.h"

class IniFile
{
public:
    explicit IniFile(const QString &path = Tessaly::SettingFilePath());

    const QString &FileName() const { return m_path; }

    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    // Decimal, or hexadecimal after "0x"/"0X"; the default when the key is
    // missing or its value is not a number that fits.
    int ReadInteger(const QString &section, const QString &key, int def) const;
    // ReadInteger with the default as 0 or 1; any non-zero value is true.
    bool ReadBool(const QString &section, const QString &key, bool def) const;

    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);
    // Removing a key that is not there is harmless.
    void DeleteKey(const QString &section, const QString &key);

    // True when the key is present, even with an empty value.
    bool ValueExists(const QString &section, const QString &key) const;
    // True when the section holds at least one key.
    bool SectionExists(const QString &section) const;

    // Holds the writes to `path` made while it lives and replaces the file
    // once at its end. Batches nest; only the outermost one writes. For the
    // thread that owns the settings (the GUI thread).
    class Batch
    {
    public:
        explicit Batch(const QString &path = Tessaly::SettingFilePath());
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;
        // Writes now (the batch stays open); false with `error` when the
        // file could not be replaced or a write of the batch was refused (a
        // file that cannot be read): the file is then as it was, and what
        // the batch held is dropped (nothing writes it later).
        bool Commit(QString *error = nullptr);
        // The disk's part of the replacement ahead of time: the new file is
        // written whole beside the old one (false with `error` when it cannot
        // be, a full disk say; the old file is untouched), and the next
        // Commit() only puts it in place. For a group of writes that must not
        // reach setting.ini unless something else succeeds in between.
        bool Prepare(QString *error = nullptr);
        // Drops what the batch holds (a prepared file included): setting.ini
        // stays as it is.
        void Discard();
        // Commit() that can still be taken back: the old file is kept aside
        // until Settle(). For a replacement that belongs with a change that
        // is confirmed only after it (rows committed in the same step).
        bool CommitUndoable(QString *error = nullptr);
        // After CommitUndoable(): `keep` drops the old file; otherwise the old
        // file takes its place again (false with `error` when it cannot).
        bool Settle(bool keep, QString *error = nullptr);

    private:
        bool refuse(QString *error);
        QString m_path;
    };

    // How many times a file was replaced by this process (for checking that
    // a group of keys reaches the file in one write).
    static int ReplaceCount();

    // False when the last write could not replace the file (the file on disk
    // is then unchanged); LastError() says why.
    bool LastWriteSucceeded() const { return m_lastError.isEmpty(); }
    const QString &LastError() const { return m_lastError; }

private:
    struct Line
    {
        QByteArray raw;   // the line as stored, without its line break
        QString section;  // set on a section header line
        QString key;      // set on a key line
        bool isSection = false;
        bool isKey = false;
    };
    struct Lookup
    {
        int sectionLine = -1;  // header of the first section with that name
        int keyLine = -1;      // first key line with that name inside it
        int lastKeyLine = -1;  // last key line of the section
        bool hasKey = false;   // the section holds at least one key
    };

public:
    struct Pending;

private:
    static Pending *pendingFor(const QString &path);
    QVector<Line> load() const;
    static Lookup find(const QVector<Line> &lines, const QString &section, const QString &key);
    static QString valueOf(const Line &line);
    QVector<Line> loadFromDisk() const;
    bool save(const QVector<Line> &lines);
    bool saveToDisk(const QVector<Line> &lines);
    static QByteArray bytesOf(const QVector<Line> &lines);
    // The new file written whole under `staged` (flushed to the disk).
    bool writeStaged(const QVector<Line> &lines, const QString &staged);
    bool replaceWithStaged(const QString &staged);
    QString writeFailure(const QString &reason) const;
    static Line parse(const QByteArray &raw);

    QString m_path;
    QString m_lastError;
    // The file's bytes at the last read and their lines, so that a run of
    // reads parses an unchanged file only once.
    mutable QByteArray m_cachedData;
    mutable QVector<Line> m_cachedLines;
    mutable bool m_cacheValid = false;
};
