/*
 * Reads the update folder's "version.txt" into an Announcement and compares its program and layout
 * versions with the local ones. ForThisProgram records the open database's layout version in the
 * settings before building a checker from it, this program's version and the update folder. Run
 * fetches the text with a timeout and a size limit, and only from an address UpdateDownload
 * accepts; it then passes the text through Parse to Compare. Compare clears every earlier result
 * first, so a fetch that failed or a text that is no announcement leaves no update offered.
 */
#include "jobs/CheckVersion.h"

#include "core/Constants.h"
#include "site/Endpoints.h"
#include "site/Html.h"
#include "site/UpdateDownload.h"
#include "storage/Database.h"
#include "storage/IniFile.h"

#include <QList>
#include <QUrl>

#include <cmath>

namespace {

// The text after the line's first "=", without surrounding blanks.
QString valueOf(const QString &line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1).trimmed();
}

// Accepts only a finite, non-negative number and leaves *out untouched otherwise: "1.25" gives
// 1.25, while "-1", "abc" and "inf" are refused.
bool toVersion(const QString &text, double *out)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < 0)
        return false;
    *out = v;
    return true;
}

} // namespace

CheckVersion::Announcement CheckVersion::Parse(const QByteArray &text)
{
    Announcement a;
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    // Lines past the end read as empty through value(), so a text with only the first line fails
    // on the layout version and stays invalid.
    if (lines.isEmpty() || !lines.first().contains("ExeVersion"))
        return a;
    const QString exe = valueOf(QString::fromLatin1(lines.value(0)));
    const QString mdb = valueOf(QString::fromLatin1(lines.value(1)));
    if (!toVersion(exe, &a.exeVersion) || !toVersion(mdb, &a.mdbVersion))
        return a;
    // Only a trimmed value of exactly "1" counts; "true" or "2" means asking first.
    a.withoutAsking = valueOf(QString::fromLatin1(lines.value(2))) == QLatin1String("1");
    a.sha256 = UpdateDownload::ParseSha256(valueOf(QString::fromLatin1(lines.value(3))));
    a.valid = true;
    return a;
}

void CheckVersion::RecordLayoutVersion(IniFile &ini, int layoutVersion)
{
    const QString section = QString::fromLatin1(Tessaly::SectionVersion);
    const QString key = QStringLiteral("MdbVersion");
    const QString text = QString::number(layoutVersion);
    // The file is written only when the key is missing or holds another number, so an unchanged
    // layout causes no write.
    if (!ini.ValueExists(section, key) || ini.ReadString(section, key, QString()) != text)
        ini.WriteString(section, key, text);
}

CheckVersion::CheckVersion(double localExeVersion, double localMdbVersion, const QString &updateFolder)
    : m_localExe(localExeVersion), m_localMdb(localMdbVersion), m_folder(updateFolder)
{
}

CheckVersion CheckVersion::ForThisProgram()
{
    const int layout = Db::MainLayoutVersion();
    IniFile ini;
    RecordLayoutVersion(ini, layout);
    double exe = 0;
    // When the version text is no number, exe stays 0, and any positive announced version then
    // offers an update.
    toVersion(Tessaly::ProgramVersion(), &exe);
    return CheckVersion(exe, layout, Endpoints::UpdateUrl());
}

QString CheckVersion::UpdateFileUrl() const
{
    return m_folder + QLatin1Char('/') + QString::fromLatin1(Tessaly::UpdateExeName);
}

void CheckVersion::Run()
{
    const QString address = m_folder + QStringLiteral("/version.txt");
    // An announcement that anyone on the way could change offers nothing.
    if (!UpdateDownload::IsTrustedAddress(QUrl(address)))
        return;
    html page;
    page.SetTimeout(TimeoutMs);
    page.SetMaxBodySize(MaxAnnouncementSize);
    page.Get(address);
    Compare(Parse(page.PageText()));
}

void CheckVersion::Compare(const Announcement &a)
{
    m_exeUpdate = m_mdbUpdate = m_withoutAsking = false;
    m_sha256.clear();
    if (!a.valid)
        return;
    // An update is offered only when the announced version is above the local one: local 1.2
    // against 1.3 offers it, and equal versions do not.
    m_exeUpdate = !(m_localExe >= a.exeVersion);
    m_mdbUpdate = !(m_localMdb >= a.mdbVersion);
    m_withoutAsking = a.withoutAsking;
    m_sha256 = a.sha256;
}
