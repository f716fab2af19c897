/*
 * Keeps an INI file as parsed lines whose raw bytes are written back unchanged, so a write touches
 * only the line of its key. Reads go through load(), which returns this thread's batch copy or
 * parses the file from disk, with a cache of the last bytes read. Writes edit the lines and pass
 * them to save(), which keeps them in the batch's Pending or writes a new file beside the old one
 * and renames it over it. Batches on one path share one Pending, counted by depth, and only the
 * outermost batch commits. CommitUndoable and Settle keep the old file under a second name so a
 * replacement can be rolled back.
 */
#include "storage/IniFile.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QFileInfo>
#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "core/Cp932.h"

namespace {

// Only blanks and tabs surround names and values; a full-width space is part
// of the text.
QString trimBlanks(const QString &s)
{
    // A '\r' also counts as a blank here, so a line split on '\n' alone loses its CR: "  key \r"
    // becomes "key".
    int b = 0;
    int e = s.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r'); };
    while (b < e && blank(s.at(b)))
        ++b;
    while (e > b && blank(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Line breaks inside a value would split it into lines of their own (and
// could forge keys or sections); they are stored as blanks.
QString oneLine(const QString &s)
{
    QString out = s;
    // CRLF is replaced first so that it becomes one blank, not two: "a\r\nb" gives "a b".
    out.replace(QLatin1String("\r\n"), QLatin1String(" "));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

// The UTF-8 byte order mark. It is stripped before a line is read as text but kept in the line's
// raw bytes.
const QByteArray kBom("\xEF\xBB\xBF");

} // namespace

// The lines of a file while a batch for it is open, seen only by the thread
// that opened it (another thread reads the file on disk).
struct IniFile::Pending
{
    // The thread that created the entry. pendingFor hides the entry from every other thread, and
    // those threads read and write the disk.
    QThread *owner = nullptr;
    // The number of batches open on this path. The entry is freed when the count drops to 0.
    int depth = 0;
    // loaded tells whether lines hold the file yet, and dirty tells whether the lines must still
    // be written.
    bool loaded = false;
    bool dirty = false;
    QVector<Line> lines;
    QString staged;  // the new file, written by Prepare()
    bool keptOld = false;     // CommitUndoable() kept the old file aside
    bool hadOld = false;      // there was an old file
    QString refusal;          // why a write of the batch was refused
};

namespace {
// Guards the table of Pending entries keyed by path.
QMutex g_pendingMutex;
QHash<QString, IniFile::Pending *> &pendingFiles()
{
    static QHash<QString, IniFile::Pending *> files;
    return files;
}
// Counts the file replacements this process makes on disk; ReplaceCount() reads it.
std::atomic<int> g_replaceCount{0};
} // namespace

IniFile::Pending *IniFile::pendingFor(const QString &path)
{
    QMutexLocker lock(&g_pendingMutex);
    Pending *p = pendingFiles().value(path, nullptr);
    // An entry owned by another thread reads as none.
    return p && p->owner == QThread::currentThread() ? p : nullptr;
}

IniFile::Batch::Batch(const QString &path) : m_path(path)
{
    QMutexLocker lock(&g_pendingMutex);
    // operator[] inserts a null pointer for a new path, so the first batch creates the entry and
    // later ones only raise its depth.
    Pending *&p = pendingFiles()[path];
    if (!p) {
        p = new Pending;
        p->owner = QThread::currentThread();
    }
    ++p->depth;
}

IniFile::Batch::~Batch()
{
    Pending *p = pendingFor(m_path);
    if (!p)
        return;
    // An inner batch only lowers the depth; the outermost one writes and frees the entry.
    if (--p->depth > 0)
        return;
    // Commit's result is dropped here. On failure Commit has already discarded the batch's lines.
    Commit();
    QMutexLocker lock(&g_pendingMutex);
    pendingFiles().remove(m_path);
    delete p;
}

bool IniFile::Batch::Commit(QString *error)
{
    Pending *p = pendingFor(m_path);
    // A refusal is checked before dirty, so the batch fails even when no write reached its lines.
    if (p && !p->refusal.isEmpty())
        return refuse(error);
    if (!p || !p->dirty)
        return true;
    IniFile file(m_path);
    // Written outside the batch: save() goes to the disk.
    const bool ok = p->staged.isEmpty() ? file.saveToDisk(p->lines) : file.replaceWithStaged(p->staged);
    // Cleared either way: on success the staged file was renamed, and on failure replaceWithStaged
    // removed it.
    p->staged.clear();
    if (ok) {
        p->dirty = false;
        return true;
    }
    if (error)
        *error = file.LastError();
    // The user is told that nothing was written: nothing is, later either.
    Discard();
    return false;
}

namespace {
QString asideOf(const QString &path)
{
    // The old file's second name, for example setting.ini.old.
    return path + QStringLiteral(".old");
}
} // namespace

bool IniFile::Batch::CommitUndoable(QString *error)
{
    Pending *p = pendingFor(m_path);
    if (!p || !p->dirty)
        return true;
    const QByteArray path = QFile::encodeName(m_path);
    const QByteArray aside = QFile::encodeName(asideOf(m_path));
    ::unlink(aside.constData());
    // A second name for the old file: it stays whole whatever follows.
    p->hadOld = QFileInfo::exists(m_path);
    // link() gives the old file a second name. Commit's rename then puts the new file under the
    // first name, and the old bytes stay under the aside name. A stale aside was unlinked above
    // because link fails on an existing target.
    if (p->hadOld && ::link(path.constData(), aside.constData()) != 0) {
        IniFile file(m_path);
        if (error)
            *error = file.writeFailure(QString::fromLocal8Bit(std::strerror(errno)));
        Discard();
        return false;
    }
    // Set even when there was no old file, so that Settle(false) can remove the new one.
    p->keptOld = true;
    // On failure Commit has already discarded the batch, so only the aside name is dropped here.
    if (Commit(error))
        return true;
    ::unlink(aside.constData());
    p->keptOld = false;
    return false;
}

bool IniFile::Batch::Settle(bool keep, QString *error)
{
    Pending *p = pendingFor(m_path);
    // Without a CommitUndoable() since the last Settle there is nothing to undo.
    if (!p || !p->keptOld)
        return true;
    // Cleared first, so a second Settle does nothing whether or not this one succeeds.
    p->keptOld = false;
    const QByteArray path = QFile::encodeName(m_path);
    const QByteArray aside = QFile::encodeName(asideOf(m_path));
    if (keep) {
        ::unlink(aside.constData());
        return true;
    }
    // With no old file, the undo removes the new file; otherwise rename puts the old file back
    // under its name in one step.
    const bool back = p->hadOld ? ::rename(aside.constData(), path.constData()) == 0 : ::unlink(path.constData()) == 0;
    if (!back) {
        if (error)
            *error = QStringLiteral("設定ファイル「%1」を元に戻せませんでした（%2）。元のファイルは「%3」にあります。")
                         .arg(QFileInfo(m_path).absoluteFilePath(), QString::fromLocal8Bit(std::strerror(errno)),
                              QFileInfo(asideOf(m_path)).absoluteFilePath());
        return false;
    }
    // Putting the old file back is a replacement too, so it is counted.
    ++g_replaceCount;
    return true;
}

bool IniFile::Batch::refuse(QString *error)
{
    // A group of keys is written whole or not at all.
    if (error)
        *error = pendingFor(m_path)->refusal;
    // Callers reach this only after pendingFor returned an entry, and the line above reads that
    // entry's refusal.
    Discard();
    return false;
}

bool IniFile::Batch::Prepare(QString *error)
{
    Pending *p = pendingFor(m_path);
    if (p && !p->refusal.isEmpty())
        return refuse(error);
    if (!p || !p->dirty)
        return true;
    IniFile file(m_path);
    // The same .new name that saveToDisk uses. The file waits there until Commit renames it.
    const QString staged = m_path + QStringLiteral(".new");
    if (!file.writeStaged(p->lines, staged)) {
        if (error)
            *error = file.LastError();
        // On failure staged stays empty and the lines stay dirty, so a later Commit writes them
        // the usual way.
        return false;
    }
    p->staged = staged;
    return true;
}

void IniFile::Batch::Discard()
{
    Pending *p = pendingFor(m_path);
    if (!p)
        return;
    if (!p->staged.isEmpty())
        QFile::remove(p->staged);
    p->staged.clear();
    p->dirty = false;
    // Cleared so that the next read inside the batch goes back to the disk.
    p->loaded = false;
    p->lines.clear();
    // Cleared so that the batch can take new writes.
    p->refusal.clear();
}

int IniFile::ReplaceCount()
{
    return g_replaceCount.load();
}

IniFile::IniFile(const QString &path) : m_path(path) {}

IniFile::Line IniFile::parse(const QByteArray &raw)
{
    Line line;
    line.raw = raw;
    QByteArray bytes = raw;
    // The BOM is stripped only for parsing. raw keeps it, so a rewrite keeps it too.
    if (bytes.startsWith(kBom))
        bytes.remove(0, kBom.size());
    const QString text = trimBlanks(Cp932::toUnicode(bytes));
    if (text.isEmpty())
        return line;
    if (text.at(0) == QLatin1Char('[')) {
        // A header without ']' takes the rest of the line as its name: "[Setting" reads as
        // Setting.
        int close = text.indexOf(QLatin1Char(']'), 1);
        if (close < 0)
            close = text.size();
        line.isSection = true;
        line.section = trimBlanks(text.mid(1, close - 1));
        return line;
    }
    if (text.at(0) == QLatin1Char(';') || text.at(0) == QLatin1Char('#'))
        return line;
    const int eq = text.indexOf(QLatin1Char('='));
    // A line with no '=', or one that starts with '=', is not a key.
    if (eq <= 0)
        return line;
    // Example: "  Size = 9" gives the key "Size"; valueOf reads the value later from raw.
    const QString key = trimBlanks(text.left(eq));
    if (key.isEmpty())
        return line;
    line.isKey = true;
    line.key = key;
    return line;
}

QVector<IniFile::Line> IniFile::load() const
{
    // Inside this thread's batch the file is read once, and after that the copy in memory is
    // returned, with the batch's writes in it.
    if (Pending *p = pendingFor(m_path)) {
        if (!p->loaded) {
            p->lines = loadFromDisk();
            p->loaded = true;
        }
        return p->lines;
    }
    return loadFromDisk();
}

QVector<IniFile::Line> IniFile::loadFromDisk() const
{
    QVector<Line> lines;
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return lines;
    const QByteArray data = f.readAll();
    if (data.isEmpty())
        return lines;
    // The same bytes as this object's last read, so the parsed lines are reused.
    if (m_cacheValid && data == m_cachedData)
        return m_cachedLines;
    // Example: "a\r\nb\r\n" splits into "a\r", "b\r" and an empty last part. The empty part is
    // dropped, which leaves lines a and b.
    QList<QByteArray> parts = data.split('\n');
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();  // the break after the last line
    lines.reserve(parts.size());
    for (QByteArray &p : parts) {
        if (p.endsWith('\r'))
            p.chop(1);
        lines.append(parse(p));
    }
    m_cachedData = data;
    m_cachedLines = lines;
    m_cacheValid = true;
    return lines;
}

IniFile::Lookup IniFile::find(const QVector<Line> &lines, const QString &section, const QString &key)
{
    Lookup r;
    const QString wantSection = trimBlanks(section);
    const QString wantKey = trimBlanks(key);
    bool inside = false;
    for (int i = 0; i < lines.size(); ++i) {
        const Line &l = lines.at(i);
        if (l.isSection) {
            // The next header after the match ends the search.
            if (inside)
                break;  // only the first section of that name counts
            if (sameName(l.section, wantSection)) {
                inside = true;
                r.sectionLine = i;
            }
            continue;
        }
        if (!inside || !l.isKey)
            continue;
        // hasKey and lastKeyLine cover every key of the section, whatever its name. SectionExists
        // uses them, and so does WriteString when it inserts after the section's last key.
        r.hasKey = true;
        r.lastKeyLine = i;
        // An empty key never matches. A duplicate key resolves to its first line.
        if (r.keyLine < 0 && !wantKey.isEmpty() && sameName(l.key, wantKey))
            r.keyLine = i;
    }
    return r;
}

QString IniFile::valueOf(const Line &line)
{
    QByteArray bytes = line.raw;
    if (bytes.startsWith(kBom))
        bytes.remove(0, kBom.size());
    const QString text = Cp932::toUnicode(bytes);
    // indexOf gives -1 when there is no '=', so +1 takes the whole text; every key line holds an
    // '='.
    QString value = trimBlanks(text.mid(text.indexOf(QLatin1Char('=')) + 1));
    // One pair of quotes is removed: "\"x\"" reads as x, while a lone quote stays as it is.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    return value;
}

QString IniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const QVector<Line> lines = load();
    const Lookup r = find(lines, section, key);
    if (r.keyLine < 0)
        return def;
    return valueOf(lines.at(r.keyLine));
}

int IniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    const QString text = trimBlanks(ReadString(section, key, QString()));
    if (text.isEmpty())
        return def;
    QString digits = text;
    bool negative = false;
    // The sign comes before "0x": "-0x10" reads as -16, and "0x-1" fails the digit check and gives
    // the default.
    if (digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+'))) {
        negative = digits.at(0) == QLatin1Char('-');
        digits.remove(0, 1);
    }
    int base = 10;
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        digits.remove(0, 2);
    }
    if (digits.isEmpty())
        return def;
    for (QChar c : digits) {
        // Hex digits must be ASCII; isDigit alone would also let full-width digits through.
        const bool ok = base == 16 ? (c.isDigit() && c.unicode() < 128) || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))
                                   : (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (!ok)
            return def;
    }
    bool ok = false;
    // toLongLong fails on a value past the range of qlonglong, which also gives the default.
    const qlonglong v = digits.toLongLong(&ok, base);
    if (!ok)
        return def;
    const qlonglong signedValue = negative ? -v : v;
    // Example: 0xFFFFFFFF reads as -1; hex values from 0x80000000 up wrap to negative ints in the
    // same way.
    if (base == 16 && !negative && v > 0x7FFFFFFFLL && v <= 0xFFFFFFFFLL)
        return int(quint32(v));  // a colour or mask written as 0xFFFFFFFF
    // Any other value outside int gives the default, for example the decimal 4294967295.
    if (signedValue < qlonglong(INT_MIN) || signedValue > qlonglong(INT_MAX))
        return def;
    return int(signedValue);
}

bool IniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    // A value that is not a number gives the default, and "2" reads as true.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    // Cleared first so that LastWriteSucceeded reports on this call only.
    m_lastError.clear();
    const QString sec = trimBlanks(section);
    const QString k = trimBlanks(key);
    if (sec.isEmpty() || k.isEmpty()) {
        m_lastError = QStringLiteral("設定の書き込み先（セクション名またはキー名）が空です。");
        return;
    }
    // Only an existing file is probed. A missing file reads as empty and is created.
    if (QFileInfo::exists(m_path)) {
        QFile probe(m_path);
        if (!probe.open(QIODevice::ReadOnly)) {
            // Rewriting a file we cannot read would throw its contents away.
            m_lastError = QStringLiteral("設定ファイル「%1」を読み込めないため、書き込みを中止しました（%2）。")
                              .arg(m_path, probe.errorString());
            qWarning("%s", qPrintable(m_lastError));
            // The first refusal in a batch is kept, and Commit and Prepare then fail with it.
            if (Pending *p = pendingFor(m_path); p && p->refusal.isEmpty())
                p->refusal = m_lastError;
            return;
        }
    }
    QVector<Line> lines = load();
    const Lookup r = find(lines, sec, k);
    // The new line is built by parse, so it carries its key and raw CP932 bytes like a line read
    // from disk.
    Line kv = parse(Cp932::fromUnicode(k + QLatin1Char('=') + oneLine(value)));
    if (r.keyLine >= 0) {
        lines[r.keyLine] = kv;
    } else if (r.sectionLine >= 0) {
        // A new key goes after the section's last key, or right after the header of a section with
        // no keys.
        const int at = (r.lastKeyLine >= 0 ? r.lastKeyLine : r.sectionLine) + 1;
        lines.insert(at, kv);
    } else {
        // A missing section is appended at the end, after one blank line unless the file already
        // ends with a blank line.
        if (!lines.isEmpty() && !trimBlanks(Cp932::toUnicode(lines.last().raw)).isEmpty())
            lines.append(parse(QByteArray()));
        lines.append(parse(Cp932::fromUnicode(QLatin1Char('[') + sec + QLatin1Char(']'))));
        lines.append(kv);
    }
    // save's result is not returned; on failure LastError() holds the reason.
    save(lines);
}

void IniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::DeleteKey(const QString &section, const QString &key)
{
    m_lastError.clear();
    QVector<Line> lines = load();
    const Lookup r = find(lines, section, key);
    // A missing key leaves the file unwritten.
    if (r.keyLine < 0)
        return;
    // Only the first line with that key is removed, so a later duplicate in the section becomes
    // the one that is read.
    lines.remove(r.keyLine);
    save(lines);
}

bool IniFile::ValueExists(const QString &section, const QString &key) const
{
    return find(load(), section, key).keyLine >= 0;
}

bool IniFile::SectionExists(const QString &section) const
{
    // Uses hasKey, so a section with no keys counts as missing.
    return find(load(), section, QString()).hasKey;
}

bool IniFile::save(const QVector<Line> &lines)
{
    // Inside a batch the lines stay in memory and are marked for writing, and nothing touches the
    // disk.
    if (Pending *p = pendingFor(m_path)) {
        p->lines = lines;
        p->loaded = true;
        p->dirty = true;
        return true;
    }
    return saveToDisk(lines);
}

QByteArray IniFile::bytesOf(const QVector<Line> &lines)
{
    QByteArray data;
    for (const Line &l : lines) {
        data += l.raw;
        // Every line, the last one included, ends with CRLF, so a file read with LF endings is
        // rewritten with CRLF.
        data += "\r\n";
    }
    return data;
}

QString IniFile::writeFailure(const QString &reason) const
{
    return QStringLiteral("設定ファイル「%1」に書き込めません（%2）。ファイルは元のままです。"
                          "ディスクの空きと、ファイルとそのフォルダーに書き込みできるかを確かめてください。")
        .arg(QFileInfo(m_path).absoluteFilePath(), reason);
}

bool IniFile::saveToDisk(const QVector<Line> &lines)
{
    // The new file is written whole beside the old one, then takes its place
    // in one step: the file on disk is always wholly old or wholly new.
    const QString staged = m_path + QStringLiteral(".new");
    return writeStaged(lines, staged) && replaceWithStaged(staged);
}

bool IniFile::writeStaged(const QVector<Line> &lines, const QString &staged)
{
    // Every byte is checked on its way to the disk: a full disk may take
    // part of a file and still report success when it is closed.
    const QByteArray data = bytesOf(lines);
    QFile f(staged);
    bool ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // Taken before writing so that it explains a failed open; a failed write replaces it with
    // errno's text.
    QString reason = f.errorString();
    // fsync after flush puts the bytes on the disk before the rename, so a crash cannot leave a
    // renamed file without its contents.
    if (ok && (f.write(data) != data.size() || !f.flush() || ::fsync(f.handle()) != 0)) {
        ok = false;
        reason = QString::fromLocal8Bit(std::strerror(errno));
    }
    f.close();
    // A size that differs after close is reported as a full disk.
    if (ok && QFileInfo(staged).size() != data.size()) {
        ok = false;
        reason = QString::fromLocal8Bit(std::strerror(ENOSPC));
    }
    if (!ok) {
        // The partial file is removed so that no .new file is left behind.
        QFile::remove(staged);
        m_lastError = writeFailure(reason);
        qWarning("%s", qPrintable(m_lastError));
    }
    return ok;
}

bool IniFile::replaceWithStaged(const QString &staged)
{
    // rename replaces the target in one step. On failure the old file is untouched.
    if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(m_path).constData()) != 0) {
        m_lastError = writeFailure(QString::fromLocal8Bit(std::strerror(errno)));
        QFile::remove(staged);
        qWarning("%s", qPrintable(m_lastError));
        return false;
    }
    ++g_replaceCount;
    return true;
}
