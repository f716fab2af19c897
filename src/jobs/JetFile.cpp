/*
 * Runs a separate reader program on an Access file and turns the binary record stream on its
 * standard output into tables of raw rows. Read starts the program with the file and the layout
 * table names, waits for output in steps of 100 ms, and appends it to a Stream; parse then takes
 * only records that have fully arrived. The records are a magic header, then 'S' (table names and
 * row counts), 'T' (a table and its columns), 'R' (one row), 'E' (table end), 'X' (a problem,
 * turned into a message) and 'Z' (finished). A finished read is accepted only when T_BidData and
 * T_Navi both exist and each has the columns Aid and LoginId. Table::Raw and Value then pick
 * single values out of the rows, which are kept as length-prefixed bytes.
 */
#include "jobs/JetFile.h"

#include "core/JetReadProtocol.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>

#include <cstring>

namespace JetFile {
namespace {

// Assembles the value through unsigned bytes so high bytes never sign-extend: the bytes 01 02 00
// 00 give 513.
quint32 le32(const char *p)
{
    const auto *u = reinterpret_cast<const uchar *>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

quint16 le16(const char *p)
{
    const auto *u = reinterpret_cast<const uchar *>(p);
    return quint16(u[0] | u[1] << 8);
}

// The stream as it arrives: records are taken from the front once whole.
class Stream
{
public:
    void append(const QByteArray &bytes) { m_buffer.append(bytes); }
    // m_at is the offset of the first unread byte. The readers below advance it without checking
    // bounds, so callers must ensure with has() that the bytes are there.
    qsizetype available() const { return m_buffer.size() - m_at; }
    bool has(qsizetype n) const { return available() >= n; }
    const char *at() const { return m_buffer.constData() + m_at; }
    quint8 u8() { return quint8(m_buffer[m_at++]); }
    quint16 u16()
    {
        const quint16 v = le16(at());
        m_at += 2;
        return v;
    }
    quint32 u32()
    {
        const quint32 v = le32(at());
        m_at += 4;
        return v;
    }
    QString str()
    {
        const quint32 n = u32();
        const QString s = QString::fromUtf8(at(), qsizetype(n));
        m_at += n;
        return s;
    }
    QByteArray take(qsizetype n)
    {
        const QByteArray b(at(), n);
        m_at += n;
        return b;
    }
    // Drops what was read, now and then.
    void compact()
    {
        // The buffer is shifted only after more than 1 MiB has been read, not after every chunk.
        // Any pointer from at() is stale afterwards.
        if (m_at > (1 << 20)) {
            m_buffer.remove(0, m_at);
            m_at = 0;
        }
    }
    // The length of a record's body from here: a string (u32 + bytes) or a
    // row of `values` values; -1 while it has not all arrived.
    qsizetype rowLength(int values, qsizetype from) const
    {
        // With values=2 and from=1, a first length of 3 gives n=8, and a second NullLength gives
        // n=12 with no bytes after it. The result is 11 once 12 bytes are buffered.
        qsizetype n = from;
        for (int i = 0; i < values; ++i) {
            if (!has(n + 4))
                return -1;
            const quint32 len = le32(at() + n);
            n += 4 + (len == JetRead::NullLength ? 0 : qsizetype(len));
        }
        return has(n) ? n - from : -1;
    }
    qsizetype strLength(qsizetype from = 0) const
    {
        // Returns the offset just past the string, counted from the front, rather than its length,
        // so the calls can chain: from 5 with a 6-byte name gives 15.
        if (!has(from + 4))
            return -1;
        const qsizetype n = from + 4 + qsizetype(le32(at() + from));
        return has(n) ? n : -1;
    }

private:
    QByteArray m_buffer;
    qsizetype m_at = 0;
};

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

QString problemMessage(const QString &path, JetRead::Problem p, const QString &table, quint32 page, quint32 a,
                       quint32 b)
{
    const QString file = QStringLiteral("「%1」").arg(shown(path));
    const QString nothing = QStringLiteral("\n何も取り込んでいません。");
    const QString damaged = QStringLiteral("\nAccessの「データベースの最適化/修復」で直したファイルか、バックアップから取り込んでください。");
    switch (p) {
    case JetRead::Problem::NotAccess:
        return file + QStringLiteral("はAccessのデータベース(.mdb)ではありません。") + nothing;
    case JetRead::Problem::Jet3:
        return file + QStringLiteral("はAccess 97 (Jet 3) 形式のデータベースです。取り込めるのはJet 4形式のTessaly.mdbだけです。") + nothing;
    case JetRead::Problem::Ace:
        return file + QStringLiteral("はAccess 2007以降の形式(.accdb)のデータベースです。取り込めるのはJet 4形式のTessaly.mdbだけです。") + nothing;
    case JetRead::Problem::AceEncrypted:
        return file + QStringLiteral("はパスワードで暗号化されたAccess 2007以降の形式のデータベースで、読み取れません。"
                                     "Accessで暗号化を解除してから取り込んでください。") + nothing;
    case JetRead::Problem::Truncated:
        return file + QStringLiteral("は途中で切れています（大きさ %1 バイトがページの区切りに合いません）。").arg(a) + damaged + nothing;
    case JetRead::Problem::CannotOpen:
        return file + QStringLiteral("をデータベースとして開けません（先頭のページが読めません）。") + damaged + nothing;
    case JetRead::Problem::CatalogDamaged:
        return file + QStringLiteral("は壊れています（表の一覧が読めません%1）。")
                          .arg(table.isEmpty() ? QString() : QStringLiteral("：%1").arg(table)) + damaged + nothing;
    case JetRead::Problem::DefinitionDamaged:
        return file + QStringLiteral("は壊れています（表 %1 の定義が読めません）。").arg(table) + damaged + nothing;
    case JetRead::Problem::PageDamaged:
        return file + QStringLiteral("は壊れています（表 %1 のページ %2 が読めません）。").arg(table).arg(page) + damaged + nothing;
    case JetRead::Problem::RowsMissing:
        return file + QStringLiteral("は壊れています（表 %1 は %2 行のはずですが、読めたのは %3 行です）。")
                          .arg(table).arg(a).arg(b) + damaged + nothing;
    case JetRead::Problem::LongValueDamaged:
        return file + QStringLiteral("は壊れています（表 %1 の長い文章を収めたページ %2 が読めません）。").arg(table).arg(page)
            + damaged + nothing;
    case JetRead::Problem::CannotRead:
        return file + QStringLiteral("を読めません（%1）。").arg(QString::fromLocal8Bit(std::strerror(int(a)))) + nothing;
    }
    return file + QStringLiteral("を読めません。") + nothing;
}

// The match ignores case and returns the spelling from LayoutTables; a name not in the list gives
// an empty string.
QString layoutName(const QString &name)
{
    for (const QString &t : LayoutTables()) {
        if (t.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    }
    return QString();
}

} // namespace

int Table::Column(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The column must be below the row's value count, because the walk has no end check. A null value
// or an out-of-range row gives nullptr, with *isNull true and *size 0.
const char *Table::Raw(int row, int column, int *size, bool *isNull) const
{
    *size = 0;
    *isNull = true;
    if (column < 0 || row < 0 || row >= rows.size())
        return nullptr;
    const QByteArray &r = rows[row];
    const char *p = r.constData();
    // Each value is a u32 length followed by that many bytes; NullLength marks a null that is
    // followed by no bytes.
    for (int i = 0;; ++i) {
        const quint32 len = le32(p);
        p += 4;
        if (i == column) {
            if (len == JetRead::NullLength)
                return nullptr;
            *isNull = false;
            *size = int(len);
            return p;
        }
        if (len != JetRead::NullLength)
            p += len;
    }
}

QByteArray Table::Value(int row, int column) const
{
    int size = 0;
    bool isNull = true;
    const char *p = Raw(row, column, &size, &isNull);
    return isNull ? QByteArray() : QByteArray(p, size);
}

const Table &Contents::Get(const QString &table) const
{
    // An unknown table yields one shared empty Table, so callers can ask Column() (which gives -1)
    // without checking first.
    static const Table none;
    const auto it = tables.constFind(table);
    return it == tables.constEnd() ? none : *it;
}

const QStringList &LayoutTables()
{
    static const QStringList tables = {QStringLiteral("T_LoginId"),          QStringLiteral("T_PersonalData"),
                                       QStringLiteral("T_DisplayMaster"),    QStringLiteral("T_TabMaster"),
                                       QStringLiteral("T_NaviFolderMaster"), QStringLiteral("T_NaviTemplate"),
                                       QStringLiteral("T_EvaluationTemplate"), QStringLiteral("T_BidData"),
                                       QStringLiteral("T_Navi")};
    return tables;
}

QString ReaderProgram()
{
    // The TESSALY_JETREAD environment variable wins. Otherwise the program is looked for next to
    // the executable, then in ../libexec/tessaly. When neither is executable, the path next to the
    // executable is returned so the start failure names it.
    const QString override = qEnvironmentVariable("TESSALY_JETREAD");
    if (!override.isEmpty())
        return override;
    const QString name = QStringLiteral("tessaly-jetread");
    const QDir here(QCoreApplication::applicationDirPath());
    for (const QString &candidate : {here.filePath(name), here.filePath(QStringLiteral("../libexec/tessaly/") + name)}) {
        if (QFileInfo(candidate).isExecutable())
            return candidate;
    }
    return here.filePath(name);
}

ReadResult Read(const QString &path, const std::atomic_bool *stop, const std::function<void(qint64, qint64)> &progress)
{
    ReadResult result;
    if (!QFileInfo(path).isFile()) {
        result.message = QStringLiteral("「%1」が見つかりません。\n何も取り込んでいません。").arg(shown(path));
        return result;
    }
    QProcess reader;
    reader.setProcessChannelMode(QProcess::SeparateChannels);
    // The arguments are the file path followed by every layout table name.
    reader.start(ReaderProgram(), QStringList{path} + LayoutTables());
    if (!reader.waitForStarted(30000)) {
        result.message = QStringLiteral("「%1」を読むためのプログラム（%2）を起動できません。インストールを確かめてください。\n"
                                        "何も取り込んでいません。")
                             .arg(shown(path), ReaderProgram());
        return result;
    }

    Stream in;
    bool magic = false, finished = false;
    Table *table = nullptr;
    QString tableName;
    int columns = 0;
    qint64 total = 0, done = 0, reported = -1;
    QString problem;
    QByteArray errors;
    // A null stop pointer means the read is never stopped.
    auto stopped = [stop] { return stop && stop->load(); };

    // Takes every whole record from the front; false when the stream is
    // not what the reader writes.
    auto parse = [&]() -> bool {
        // Fewer than four bytes means waiting for more; four bytes that differ from JetRead::Magic
        // mean the stream is not the reader's.
        if (!magic) {
            if (!in.has(4))
                return true;
            if (std::memcmp(in.at(), JetRead::Magic, 4) != 0)
                return false;
            in.take(4);
            magic = true;
        }
        for (;;) {
            if (!in.has(1))
                return true;
            const char kind = *in.at();
            if (kind == 'R') {
                if (!table)
                    return false;
                // The row body is measured from offset 1, past the kind byte, and taken only once
                // whole. A row arriving before any 'T' or after an 'E' breaks the stream.
                const qsizetype body = in.rowLength(columns, 1);
                if (body < 0)
                    return true;
                in.u8();
                table->rows.append(in.take(body));
                ++done;
                continue;
            }
            if (kind == 'S') {
                if (!in.has(5))
                    return true;
                // 'S' is the kind byte, a u32 count, and then for each table a name string and a
                // u32 row count. The whole record is measured before anything is read: one 6-byte
                // name needs 5+4+6+4 = 19 bytes.
                const quint32 n = le32(in.at() + 1);
                qsizetype need = 5;
                for (quint32 i = 0; i < n; ++i) {
                    need = in.strLength(need);
                    if (need < 0 || !in.has(need + 4))
                        return true;
                    need += 4;
                }
                in.u8();
                in.u32();
                for (quint32 i = 0; i < n; ++i) {
                    const QString name = in.str();
                    const quint32 rows = in.u32();
                    result.contents.allTables << name;
                    if (!layoutName(name).isEmpty())
                        total += rows;
                }
                continue;
            }
            if (kind == 'T') {
                // 'T' is the kind byte, a name string, a u32, a u16 column count, and then for
                // each column a name string and one byte.
                qsizetype need = in.strLength(1);
                if (need < 0 || !in.has(need + 6))
                    return true;
                const quint16 n = le16(in.at() + need + 4);
                need += 6;
                for (quint16 i = 0; i < n; ++i) {
                    need = in.strLength(need);
                    if (need < 0 || !in.has(need + 1))
                        return true;
                    need += 1;
                }
                in.u8();
                tableName = layoutName(in.str());
                in.u32();
                columns = in.u16();
                table = &result.contents.tables[tableName];
                for (int i = 0; i < columns; ++i) {
                    table->columns << in.str();
                    in.u8();
                }
                continue;
            }
            if (kind == 'E') {
                if (!in.has(5))
                    return true;
                in.u8();
                in.u32();
                table = nullptr;
                continue;
            }
            if (kind == 'X') {
                // 'X' is the kind byte, a problem byte, a table name string and three u32 values
                // (page, a, b). The message is kept and parsing stops.
                qsizetype need = in.strLength(2);
                if (need < 0 || !in.has(need + 12))
                    return true;
                in.u8();
                const auto p = JetRead::Problem(in.u8());
                const QString t = in.str();
                const quint32 page = in.u32(), a = in.u32(), b = in.u32();
                problem = problemMessage(path, p, t, page, a, b);
                return true;
            }
            if (kind == 'Z') {
                in.u8();
                finished = true;
                return true;
            }
            // Any other kind byte means the stream cannot be followed.
            return false;
        }
    };

    bool broken = false;
    while (!finished && problem.isEmpty() && !broken) {
        if (stopped()) {
            reader.kill();
            reader.waitForFinished(10000);
            result.stopped = true;
            return result;
        }
        // Waiting at most 100 ms lets the stop flag be checked about ten times a second. Once the
        // reader has ended, its remaining output is parsed a single time.
        if (!reader.waitForReadyRead(100)) {
            if (reader.state() == QProcess::NotRunning) {
                in.append(reader.readAllStandardOutput());
                if (!parse())
                    broken = true;
                break;
            }
            continue;
        }
        in.append(reader.readAllStandardOutput());
        if (errors.size() < 4096)
            errors += reader.readAllStandardError().left(4096);
        if (!parse())
            broken = true;
        in.compact();
        // Progress is reported only when the row count has changed since the last report.
        if (progress && done != reported) {
            progress(done, qMax(total, done));
            reported = done;
        }
    }
    reader.waitForFinished(30000);
    if (!problem.isEmpty()) {
        result.message = problem;
        return result;
    }
    // Without a 'Z' record, or with a stream that could not be followed, nothing is accepted; the
    // message adds "abnormal end" when the reader crashed.
    if (!finished || broken) {
        // The reader ended without finishing: the library gave up on the file.
        result.message = QStringLiteral("「%1」は壊れているため読み取れませんでした（読み取りが途中で終わりました%2）。\n"
                                        "Accessの「データベースの最適化/修復」で直したファイルか、バックアップから取り込んでください。\n"
                                        "何も取り込んでいません。")
                             .arg(shown(path),
                                  reader.exitStatus() == QProcess::CrashExit ? QStringLiteral("：異常終了") : QString());
        return result;
    }
    if (!result.contents.Has(QStringLiteral("T_BidData")) || !result.contents.Has(QStringLiteral("T_Navi"))) {
        result.message = QStringLiteral("「%1」はTessalyのデータベースではありません（表 T_BidData と T_Navi がありません）。\n"
                                        "何も取り込んでいません。")
                             .arg(shown(path));
        return result;
    }
    // Column() ignores case, so any spelling of Aid and LoginId passes.
    for (const char *key : {"Aid", "LoginId"}) {
        for (const char *t : {"T_BidData", "T_Navi"}) {
            if (result.contents.Get(QString::fromLatin1(t)).Column(QString::fromLatin1(key)) < 0) {
                result.message = QStringLiteral("「%1」はTessalyのデータベースではありません（表 %2 に列 %3 がありません）。\n"
                                                "何も取り込んでいません。")
                                     .arg(shown(path), QString::fromLatin1(t), QString::fromLatin1(key));
                return result;
            }
        }
    }
    // A final report is sent so the last rows read are shown before success.
    if (progress)
        progress(done, qMax(total, done));
    result.ok = true;
    return result;
}

} // namespace JetFile
