#pragma once
// Reads the keyring directly (service "Tessaly"), without the password store
// in between, so a test sees what the keyring itself holds.
#include <qt6keychain/keychain.h>

#include <QSignalSpy>
#include <QString>

namespace {

// What the keyring itself holds for `key` (service "Tessaly"), asked without
// the store in between: the password, or an empty text when it has none.
QString keyringEntry(const QString &key, bool *found)
{
    QKeychain::ReadPasswordJob job(QStringLiteral("Tessaly"));
    job.setAutoDelete(false);
    job.setKey(key);
    QSignalSpy done(&job, &QKeychain::Job::finished);
    job.start();
    if (!done.wait(15000)) {
        *found = false;
        return QString();
    }
    *found = job.error() == QKeychain::NoError;
    return job.textData();
}

} // namespace
