// setting.ini as the user (or another program) may have left it: every key
// named in it is read, one key is written, and every other key still reads
// as before.
#include "FuzzInput.h"
#include "storage/IniFile.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>

#include <unistd.h>

namespace {

QString scratchFile()
{
    const QString dir = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return dir + QStringLiteral("/tessaly-fuzz-setting-%1.ini").arg(::getpid());
}

// Section and key names as they appear in the text (a rough reading: the
// fuzzer finds what the reader makes of them).
QList<QPair<QString, QString>> namesIn(const QByteArray &bytes)
{
    QList<QPair<QString, QString>> names;
    QString section;
    for (const QByteArray &raw : bytes.split('\n')) {
        const QString line = QString::fromLatin1(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            section = line.mid(1, line.indexOf(QLatin1Char(']')) - 1);
        } else if (line.contains(QLatin1Char('='))) {
            names.append({section, line.left(line.indexOf(QLatin1Char('=')))});
        }
        if (names.size() >= 64)
            break;
    }
    names.append({QStringLiteral("Setting"), QStringLiteral("FontSize")});
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = scratchFile();
    const QByteArray bytes = FuzzInput::Bytes(data, size);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(bytes);
    }
    IniFile ini(path);
    const QList<QPair<QString, QString>> names = namesIn(bytes);
    QStringList before;
    for (const auto &n : names) {
        before << ini.ReadString(n.first, n.second, QStringLiteral("\x01"));
        ini.ReadInteger(n.first, n.second, -7);
        ini.ReadBool(n.first, n.second, true);
        ini.ValueExists(n.first, n.second);
        ini.SectionExists(n.first);
    }

    const QString section = QStringLiteral("FuzzSection");
    const QString key = QStringLiteral("FuzzKey");
    const QString value = QStringLiteral("値 %1").arg(size);
    ini.WriteString(section, key, value);
    if (ini.LastWriteSucceeded()) {
        FuzzInput::Require(ini.ReadString(section, key, QString()) == value);
        for (int k = 0; k < names.size(); ++k) {
            const auto &n = names.at(k);
            if (n.first.trimmed().compare(section, Qt::CaseInsensitive) == 0)
                continue;
            FuzzInput::Require(ini.ReadString(n.first, n.second, QStringLiteral("\x01")) == before.at(k));
        }
        ini.DeleteKey(section, key);
        FuzzInput::Require(!ini.ValueExists(section, key));
    }
    return 0;
}
