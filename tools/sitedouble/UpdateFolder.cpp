/*
 * Serves the version text and the update file for an update check. versionText returns either a
 * fixed or fixture-given text, or lines built from the fixture's "update" switches plus a SHA-256
 * of the file bytes. updateFile sends those same bytes, and they match the checksum because
 * fileBytes depends only on the size. updateSwitches turns a comma list into such a switch object.
 */
#include "UpdateFolder.h"

#include <QCryptographicHash>
#include <QStringList>

namespace sitedouble {

namespace {

QByteArray fileBytes(const QJsonObject &update)
{
    // The size defaults to 256 KiB and is clamped to between 1 byte and 64 MiB, so 0 gives 1.
    const int size = qBound(1, update.value(QStringLiteral("size")).toInt(256 * 1024), 64 * 1024 * 1024);
    QByteArray bytes(size, Qt::Uninitialized);
    // Fixed seed and xorshift steps, so the same size always yields the same bytes in both
    // versionText and updateFile.
    quint32 x = 2463534242u;
    for (int i = 0; i < size; ++i) {
        // A fixed pseudo-random sequence, every 97th byte a NUL.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Byte 0 is a NUL too, as are bytes 97, 194 and so on.
        bytes[i] = i % 97 == 0 ? '\0' : char(x & 0xFF);
    }
    return bytes;
}

} // namespace

HttpResponse versionText(const QJsonObject &fixture)
{
    const QJsonValue updateValue = fixture.value(QStringLiteral("update"));
    // Without an "update" object, a string "version" is sent verbatim; otherwise a default text
    // announcing no update is sent.
    if (!updateValue.isObject()) {
        const QJsonValue text = fixture.value(QStringLiteral("version"));
        const QString body = text.isString() ? text.toString() : QStringLiteral("ExeVersion=1.18\nMdbVersion=1\nUpdate=0\n");
        return HttpResponse::text(200, body.toLatin1(), "text/plain");
    }
    const QJsonObject update = updateValue.toObject();
    if (update.value(QStringLiteral("noAnswer")).toBool()) {
        HttpResponse hang;
        hang.noAnswer = true;
        return hang;
    }
    // An explicit exeVersion wins; otherwise "newer" chooses between 99.0 and 1.18. The mdb line
    // below works the same way.
    const QString exe = update.value(QStringLiteral("exeVersion"))
                            .toString(update.value(QStringLiteral("newer")).toBool() ? QStringLiteral("99.0")
                                                                                    : QStringLiteral("1.18"));
    const QString mdb = update.value(QStringLiteral("mdbVersion"))
                            .toString(update.value(QStringLiteral("newerDatabase")).toBool() ? QStringLiteral("99")
                                                                                             : QStringLiteral("1"));
    QByteArray body = "ExeVersion=" + exe.toLatin1() + "\nMdbVersion=" + mdb.toLatin1() + "\nUpdate="
        + (update.value(QStringLiteral("withoutAsking")).toBool() ? "1" : "0") + "\n";
    if (!update.value(QStringLiteral("noChecksum")).toBool()) {
        QByteArray published = fileBytes(update);
        // Flipping one middle byte makes the published checksum disagree with the file updateFile
        // actually serves.
        if (update.value(QStringLiteral("wrongChecksum")).toBool())
            published[published.size() / 2] = char(published.at(published.size() / 2) ^ 0x5A);
        body += "Sha256=" + QCryptographicHash::hash(published, QCryptographicHash::Sha256).toHex() + "\n";
    }
    return HttpResponse::text(200, body, "text/plain");
}

HttpResponse updateFile(const QJsonObject &fixture)
{
    const QJsonObject update = fixture.value(QStringLiteral("update")).toObject();
    if (update.isEmpty())
        return HttpResponse::text(404, "not published");
    HttpResponse res;
    res.contentType = "application/octet-stream";
    res.body = fileBytes(update);
    // cutOff halves only what is sent; the checksum in versionText still covers the whole file.
    if (update.value(QStringLiteral("cutOff")).toBool())
        res.cutAfter = int(res.body.size() / 2);
    return res;
}

// "newer, noChecksum" gives {"newer": true, "noChecksum": true}; empty parts are skipped and names
// are trimmed.
QJsonObject updateSwitches(const QString &commaSeparated)
{
    QJsonObject update;
    for (const QString &name : commaSeparated.split(QLatin1Char(','), Qt::SkipEmptyParts))
        update.insert(name.trimmed(), true);
    return update;
}

} // namespace sitedouble
