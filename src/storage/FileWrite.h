#pragma once
// Files written whole: the bytes go to a file of their own, every one of them
// checked on its way to the disk and synced, so a full disk or a kill leaves
// either no file or a file that is complete. The callers give the file its
// final name by a rename afterwards.
#include <QByteArray>
#include <QString>

#include <atomic>

namespace FileWrite {

// Why a file operation failed: the system's error number (0 when there is
// none) and its text.
struct Failure
{
    int code = 0;
    QString text;
    // No room on the disk (or a file size limit, reported the same way).
    bool noSpace() const;
};

// Writes `data` as the file `path` (replacing what is there) and syncs it.
bool WriteWhole(const QString &path, const QByteArray &data, Failure *failure);

// Copies the file `from` to `to` in pieces and (unless `sync` is false: the
// caller syncs it later) syncs it. Stops (false, with code 0 and an empty
// text) when *stop is set between pieces.
bool CopyWhole(const QString &from, const QString &to, Failure *failure, const std::atomic_bool *stop = nullptr,
               bool sync = true);

// Renames in one step; a target that exists is replaced.
bool Rename(const QString &from, const QString &to, Failure *failure);

// Makes the folder's entries (a rename, a new file) lasting. Harmless where
// the system cannot sync a folder.
void SyncFolder(const QString &folder);

} // namespace FileWrite
