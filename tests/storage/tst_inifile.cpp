/*
 * Exercises IniFile against real files in a temporary folder, checking both how values are parsed
 * on reading and the exact bytes a write leaves on disk. Each test builds its file with givenFile
 * or writeBytes and reads it back with fileBytes, so the assertions compare raw CP932 bytes with
 * CR LF endings rather than decoded text. init gives every test function its own file name and
 * removes any leftover, so no test starts from another's file. The batch tests open IniFile::Batch
 * scopes on the same path and use the static ReplaceCount to check when, and how often, the file
 * is replaced.
 */
#include "FailingRename.h"
#include "core/Cp932.h"
#include "storage/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty file
// compare the same; tests that need the difference check QFile::exists as well.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates so the file holds exactly these bytes; QVERIFY inside this void helper records a
// failed open and returns from the helper only, so the calling test carries on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the current test function's file, set by init before each test runs.
    QString m_path;

    // The file as a user's editor would have saved it: CP932, CR LF.
    void givenFile(const QString &text)
    {
        QString crlf = text;
        // Every \n becomes \r\n, so fixtures typed with \n reach the file with the CR LF endings
        // that the write tests expect back.
        crlf.replace("\n", "\r\n");
        // Encoded as CP932 so fixture text such as 氏名 or ソ表 reaches IniFile as the bytes it has to
        // decode.
        writeBytes(m_path, Cp932::fromUnicode(crlf));
    }

private slots:
    void init()
    {
        // Named after the test function; the data rows of one function share this name, so the
        // remove below is what gives each row a fresh file.
        m_path = m_dir.filePath(QStringLiteral("setting-%1.ini").arg(QTest::currentTestFunction()));
        QFile::remove(m_path);
    }

    void cp932RoundTrip()
    {
        IniFile ini(m_path);
        // Mixes full-width and half-width characters so the round trip covers more than one kind
        // of CP932 character.
        const QString value = QStringLiteral("①番～３番　ｶﾅ");
        ini.WriteString("SettingPersonalInfoQuotation", QStringLiteral("NameItem0"), value);
        QVERIFY(ini.LastWriteSucceeded());
        const QByteArray bytes = fileBytes(m_path);
        QVERIFY(bytes.contains("\x87\x40"));   // ①
        QVERIFY(bytes.contains("\x81\x60"));   // ～
        // The written line ends in CR LF, like a file saved by an editor.
        QVERIFY(bytes.endsWith("\r\n"));
        // Read through a new IniFile with lower-case section and key names, so the value must come
        // from the file and the names must match without regard to case.
        QCOMPARE(IniFile(m_path).ReadString("settingpersonalinfoquotation", "nameitem0", "-"), value);
    }

    void readString_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("names without case") << "[Main]\nLoginId=abc\n" << "MAIN" << "loginid" << "abc";
        QTest::newRow("one pair of quotes") << "[S]\nNameItem0=\"  氏名： \"\n" << "S" << "NameItem0" << "  氏名： ";
        // Only the outer pair of quotes is removed: ""x"" reads back as "x".
        QTest::newRow("only one pair") << "[S]\nk=\"\"x\"\"\n" << "S" << "k" << "\"x\"";
        // A lone opening quote is left in the value.
        QTest::newRow("unbalanced quote kept") << "[S]\nk=\"abc\n" << "S" << "k" << "\"abc";
        QTest::newRow("blanks around name and value") << "[ S ]\n  k  =  v w  \n" << "S" << "k" << "v w";
        // Only ASCII blanks are trimmed; the full-width spaces around the value stay.
        QTest::newRow("full-width space is text") << "[S]\nk=　値　\n" << "S" << "k" << "　値　";
        QTest::newRow("value with equals") << "[S]\nUrl=http://h/?a=1&b=2\n" << "S" << "Url" << "http://h/?a=1&b=2";
        QTest::newRow("empty value is not missing") << "[S]\nk=\n" << "S" << "k" << "";
        QTest::newRow("missing key") << "[S]\nk=1\n" << "S" << "other" << "<def>";
        QTest::newRow("key of another section") << "[A]\nk=1\n[B]\nj=2\n" << "B" << "k" << "<def>";
        // With a duplicated key the first line wins.
        QTest::newRow("first of duplicates") << "[S]\nk=1\nk=2\n" << "S" << "k" << "1";
        QTest::newRow("comment is no key") << "[S]\n;k=1\n" << "S" << ";k" << "<def>";
        // Each of these names holds a character whose CP932 trail byte is 0x5C, the same value as
        // an ASCII backslash; the row passes only if such names still match.
        QTest::newRow("trail byte 0x5C in names") << "[ソ表]\n能=予\n" << "ソ表" << "能" << "予";
    }
    void readString()
    {
        QFETCH(QString, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        givenFile(file);
        // "<def>" marks rows where the key must count as missing, unlike the empty-value row,
        // which expects an empty string.
        QCOMPARE(IniFile(m_path).ReadString(section, key, "<def>"), expected);
    }

    void readInteger_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("expectedBool");  // with default false
        QTest::newRow("decimal") << "2000" << 2000 << true;
        QTest::newRow("negative") << "-1" << -1 << true;
        // The only parsed value whose bool is false: ReadBool gives true for every other number in
        // these rows, and the default false when parsing fails.
        QTest::newRow("zero") << "0" << 0 << false;
        QTest::newRow("hex") << "0x1F" << 31 << true;
        QTest::newRow("hex upper") << "0XfF" << 255 << true;
        QTest::newRow("quoted") << "\"12\"" << 12 << true;
        QTest::newRow("colour") << "16772829" << 16772829 << true;
        // The failing rows all expect the default 77, so a partial number, a bare hex prefix, a
        // value past the int range and an empty value all count as absent.
        QTest::newRow("not a number") << "12abc" << 77 << false;
        QTest::newRow("word") << "yes" << 77 << false;
        QTest::newRow("hex prefix only") << "0x" << 77 << false;
        QTest::newRow("too large") << "99999999999" << 77 << false;
        QTest::newRow("empty") << "" << 77 << false;
    }
    void readInteger()
    {
        QFETCH(QString, value);
        QFETCH(int, expected);
        QFETCH(bool, expectedBool);
        givenFile("[Setting]\nKey=" + value + "\n");
        IniFile ini(m_path);
        // The key was written as Key but is read as key, so integer lookups also ignore case.
        QCOMPARE(ini.ReadInteger("Setting", "key", 77), expected);
        QCOMPARE(ini.ReadBool("Setting", "Key", false), expectedBool);
    }

    void missingOrUnreadableFileReadsAsEmpty()
    {
        IniFile missing(m_dir.filePath("nothing-here.ini"));
        QCOMPARE(missing.ReadString("Main", "LoginId", "d"), QStringLiteral("d"));
        QCOMPARE(missing.ReadInteger("Main", "Width", 800), 800);
        // ReadBool on a missing file returns its default, true here.
        QVERIFY(missing.ReadBool("Setting", "PrInsert", true));
        QVERIFY(!missing.ValueExists("Main", "Width"));
        QVERIFY(!missing.SectionExists("Main"));

        // A path that cannot be read as a file (here a folder) reads as
        // empty, and a write is refused instead of replacing it.
        const QString folder = m_dir.filePath("folder.ini");
        // The folder gets content so the check at the end can show it was neither removed nor
        // replaced.
        QVERIFY(QDir().mkpath(folder + "/inside"));
        IniFile unreadable(folder);
        QCOMPARE(unreadable.ReadInteger("Main", "Width", 800), 800);
        unreadable.WriteInteger("Main", "Width", 1);
        QVERIFY(!unreadable.LastWriteSucceeded());
        QVERIFY(!unreadable.LastError().isEmpty());
        // The folder and its contents are still there after the refused write.
        QVERIFY(QFileInfo(folder + "/inside").isDir());
    }

    // Writes change only their own line: unknown sections, comments and
    // bytes that are not valid CP932 come through a rewrite unchanged.
    void rewriteKeepsEverythingElse()
    {
        // Holds a comment, a blank line, a section the code never reads, and a value with bytes
        // that are not valid CP932, so decoding and re-encoding the whole file would change it.
        const QByteArray original =
            "; written by hand\r\n"
            "[Main]\r\n"
            "Width=800\r\n"
            "Broken=\x81\x20\xff\r\n"
            "\r\n"
            "[Unknown]\r\n"
            "a=1\r\n";
        writeBytes(m_path, original);
        IniFile ini(m_path);
        // As the expected bytes show, the line takes the written key's spelling WIDTH, while the
        // header keeps [Main].
        ini.WriteInteger("main", "WIDTH", 1024);    // in place, existing line
        // The new key goes after the section's last key line, before the blank line that separates
        // it from [Unknown].
        ini.WriteBool("Main", "FlgConfirm", true);   // new key: end of its section
        // The missing section is appended after a blank line: first its header, then the key.
        ini.WriteString("Setting", "BidFlgString", QStringLiteral("済"));  // new section at the end
        QCOMPARE(fileBytes(m_path),
                 QByteArray("; written by hand\r\n"
                            "[Main]\r\n"
                            "WIDTH=1024\r\n"
                            "Broken=\x81\x20\xff\r\n"
                            "FlgConfirm=1\r\n"
                            "\r\n"
                            "[Unknown]\r\n"
                            "a=1\r\n"
                            "\r\n"
                            "[Setting]\r\n"
                            "BidFlgString=") + Cp932::fromUnicode(QStringLiteral("済")) + "\r\n");

        ini.DeleteKey("MAIN", "flgconfirm");
        // An absent key is deleted between real deletes; the success check below is still expected
        // to pass.
        ini.DeleteKey("Main", "NoSuchKey");
        ini.DeleteKey("Setting", "BidFlgString");
        QVERIFY(ini.LastWriteSucceeded());
        QVERIFY(!ini.ValueExists("Main", "FlgConfirm"));
        QVERIFY(ini.ValueExists("Main", "Width"));
        QVERIFY(ini.SectionExists("Unknown"));
        QVERIFY(!ini.SectionExists("Setting"));  // a header without keys
        // The invalid bytes survive a second round of rewrites.
        QVERIFY(fileBytes(m_path).contains("Broken=\x81\x20\xff\r\n"));
    }

    // A value cannot break out of its line into keys or sections of its own.
    void lineBreaksStayInsideTheValue()
    {
        IniFile ini(m_path);
        // The value holds a CR LF and a lone LF, each followed by text shaped like a section
        // header or a key.
        ini.WriteString("Main", "SearchBidTitle", "a\r\n[Site]\nLoginSecureUrl=http://evil/");
        QVERIFY(!ini.SectionExists("Site"));
        QVERIFY(!ini.ValueExists("Main", "LoginSecureUrl"));
        // The break after "a" reads back as a space instead of ending the value.
        QVERIFY(ini.ReadString("Main", "SearchBidTitle", "").startsWith("a "));
    }

    // A group of keys reaches the file in one replacement: until the batch
    // ends the file is the old one (a crash meanwhile leaves it whole), reads
    // inside the batch see the new values, and nested batches write once.
    void batchReplacesTheFileOnce()
    {
        givenFile("[Main]\nA=1\n");
        const QByteArray before = fileBytes(m_path);
        // ReplaceCount is static and counts replacements made through every IniFile, so the test
        // compares against the value taken here, not against zero.
        const int replaced = IniFile::ReplaceCount();
        {
            // The batch is opened before the IniFile on the same path, so the writes below go into
            // the batch instead of straight to disk.
            IniFile::Batch outer(m_path);
            IniFile ini(m_path);
            ini.WriteInteger("Main", "A", 2);
            {
                // A nested batch on the same path; its end at the closing brace must not write the
                // file.
                IniFile::Batch inner(m_path);
                IniFile other(m_path);
                other.WriteString("Main", "B", "二");
                // A second IniFile object inside the batch sees A=2, written through the first
                // one.
                QCOMPARE(other.ReadInteger("Main", "A", 0), 2);
            }
            // After the inner batch has ended, the disk still holds the original bytes.
            QCOMPARE(fileBytes(m_path), before);
            QCOMPARE(ini.ReadString("Main", "B", ""), QStringLiteral("二"));
            // The delete is also held back until the outer batch ends.
            ini.DeleteKey("Main", "A");
        }
        // The writes, the nested write and the delete come to exactly one replacement when the
        // outer batch ends.
        QCOMPARE(IniFile::ReplaceCount(), replaced + 1);
        IniFile ini(m_path);
        QCOMPARE(ini.ReadInteger("Main", "A", -1), -1);
        QCOMPARE(ini.ReadString("Main", "B", ""), QStringLiteral("二"));
        // A batch without writes leaves the file alone.
        { IniFile::Batch idle(m_path); }
        QCOMPARE(IniFile::ReplaceCount(), replaced + 1);
    }

    // A batch whose replacement failed (the user is told nothing was saved)
    // holds nothing any more: its end, once the disk would take it, writes
    // nothing either.
    void failedReplacementIsNotWrittenLater()
    {
        givenFile("[Main]\nA=1\n");
        const QByteArray before = fileBytes(m_path);
        {
            IniFile::Batch batch(m_path);
            IniFile(m_path).WriteInteger("Main", "A", 2);
            // The failing rename is set only around Commit and cleared before any check, so the
            // batch's own end at the closing brace runs with renames working again.
            FailingRename::target() = ".ini";
            QString error;
            // Commit is called directly to get the error text; the batch's own end still follows
            // at the closing brace.
            const bool committed = batch.Commit(&error);
            FailingRename::target() = nullptr;
            QVERIFY(!committed);
            // The error names the file's path; QVERIFY2 prints the text when it does not.
            QVERIFY2(error.contains(m_path), qPrintable(error));
            QCOMPARE(fileBytes(m_path), before);
        }
        // With renames working again, the batch's end still leaves the original bytes: the failed
        // batch writes nothing on its way out.
        QCOMPARE(fileBytes(m_path), before);
        // No m_path + ".new" file is left behind by the failed attempt.
        QVERIFY(!QFile::exists(m_path + ".new"));
    }

    // A replacement that can be taken back: kept, the new file stays; taken
    // back, the old bytes (or no file, when there was none) come back. No
    // second file is left either way.
    void replacementTakenBackOrKept_data()
    {
        QTest::addColumn<bool>("hadFile");
        QTest::addColumn<bool>("keep");
        QTest::newRow("kept") << true << true;
        QTest::newRow("taken back") << true << false;
        QTest::newRow("no file before, kept") << false << true;
        QTest::newRow("no file before, taken back") << false << false;
    }
    void replacementTakenBackOrKept()
    {
        QFETCH(bool, hadFile);
        QFETCH(bool, keep);
        if (hadFile)
            givenFile("[Main]\nA=1\n; a comment\n");
        // When there was no file, before is empty, because fileBytes returns an empty array.
        const QByteArray before = fileBytes(m_path);
        QByteArray replaced;
        {
            IniFile::Batch batch(m_path);
            IniFile(m_path).WriteInteger("Main", "A", 2);
            // Prepare leaves the file as it was, as the next check shows.
            QVERIFY(batch.Prepare());
            QCOMPARE(fileBytes(m_path), before);
            // CommitUndoable puts the new bytes in place, and Settle then decides whether they
            // stay.
            QVERIFY(batch.CommitUndoable());
            replaced = fileBytes(m_path);
            QVERIFY(replaced.contains("A=2"));
            // Settle(true) keeps the replacement; Settle(false) brings back the old bytes, or
            // removes the file when there was none.
            QVERIFY(batch.Settle(keep));
        }
        // The file exists unless there was none before and the replacement was taken back.
        QCOMPARE(QFile::exists(m_path), hadFile || keep);
        // In the no-file, taken-back case both sides are empty arrays.
        QCOMPARE(fileBytes(m_path), keep ? replaced : before);
        // Lists every file whose name begins with the ini's name, so a backup or temporary copy
        // left beside it would show up here.
        const QStringList left = QDir(m_dir.path()).entryList({QFileInfo(m_path).fileName() + "*"}, QDir::Files);
        QCOMPARE(left, QFile::exists(m_path) ? QStringList{QFileInfo(m_path).fileName()} : QStringList());
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
