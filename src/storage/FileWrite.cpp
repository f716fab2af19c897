/*
 * Wraps POSIX open, read, write, fsync, close and rename to write, copy and replace files durably,
 * reporting errno and its text through an optional Failure. Each function returns false on failure
 * and keeps the first error that occurred. writeAll and finish are shared by WriteWhole and
 * CopyWhole. To replace a file, a caller can write or copy to a new path, rename it over the old
 * one, then call SyncFolder so that the rename itself is made durable.
 */
#include "storage/FileWrite.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace FileWrite {
namespace {

bool fail(Failure *failure, int code)
{
    if (failure) {
        failure->code = code;
        failure->text = QString::fromLocal8Bit(std::strerror(code));
    }
    return false;
}

// Writes all of `size` bytes; a short write is retried, so the error of the
// first byte that did not fit is the one reported.
bool writeAll(int fd, const char *data, qint64 size, Failure *failure)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(failure, errno);
        }
        // A write that reports zero bytes would otherwise loop forever, so it counts as a full
        // disk.
        if (n == 0)
            return fail(failure, ENOSPC);
        data += n;
        size -= n;
    }
    return true;
}

int openForWriting(const QString &path)
{
    // O_TRUNC empties an existing file. Mode 0644, reduced by the umask, applies only to a newly
    // created one.
    return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

bool finish(int fd, bool ok, Failure *failure, bool sync = true)
{
    if (ok && sync && ::fsync(fd) != 0)
        ok = fail(failure, errno);
    // The descriptor is closed even after an earlier failure. A close error is reported only when
    // nothing failed before it, so the first error is the one kept.
    if (::close(fd) != 0 && ok)
        ok = fail(failure, errno);
    return ok;
}

} // namespace

bool Failure::noSpace() const
{
    // EFBIG and EDQUOT, a file-size or quota limit, are treated like a full disk.
    return code == ENOSPC || code == EFBIG || code == EDQUOT;
}

bool WriteWhole(const QString &path, const QByteArray &data, Failure *failure)
{
    const int fd = openForWriting(path);
    if (fd < 0)
        return fail(failure, errno);
    return finish(fd, writeAll(fd, data.constData(), data.size(), failure), failure);
}

bool CopyWhole(const QString &from, const QString &to, Failure *failure, const std::atomic_bool *stop, bool sync)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return fail(failure, errno);
    const int out = openForWriting(to);
    if (out < 0) {
        // errno is saved first, because close may overwrite it.
        const int code = errno;
        ::close(in);
        return fail(failure, code);
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    bool ok = true;
    for (;;) {
        // A stop is checked before each 1 MiB read. It leaves a partial destination file, which is
        // closed without fsync.
        if (stop && stop->load()) {
            if (failure)
                *failure = Failure();
            ok = false;
            break;
        }
        const ssize_t n = ::read(in, buffer.data(), size_t(buffer.size()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = fail(failure, errno);
            break;
        }
        if (n == 0)
            break;
        if (!writeAll(out, buffer.constData(), n, failure)) {
            ok = false;
            break;
        }
    }
    ::close(in);
    return finish(out, ok, failure, sync);
}

bool Rename(const QString &from, const QString &to, Failure *failure)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return fail(failure, errno);
    return true;
}

void SyncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace FileWrite
