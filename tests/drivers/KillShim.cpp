// Preloaded into the write driver (LD_PRELOAD): counts the calls that change
// files (writes, syncs, truncations, renames, removals) from the moment the
// driver prints "WRITING", and ends the process with SIGKILL at one of them.
//
//   TESSALY_KILL_AT_IO=N   the N-th such call writes a random part of its
//                          bytes (a write the kill cut short), then SIGKILL
//   TESSALY_COUNT_IO=1     print "IO <count>" to standard error at exit
//
// So a test can stop a write at every step it takes on the disk, not only at
// moments in time.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>

namespace {

std::atomic<bool> g_armed{false};
std::atomic<long> g_count{0};

template <typename F>
F real(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool regularFile(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

long killAt()
{
    static const long at = [] {
        const char *v = getenv("TESSALY_KILL_AT_IO");
        return v ? atol(v) : 0L;
    }();
    return at;
}

// True when this call is the one to die at.
bool step()
{
    if (!g_armed.load())
        return false;
    const long n = ++g_count;
    return killAt() > 0 && n == killAt();
}

[[noreturn]] void die()
{
    kill(getpid(), SIGKILL);
    for (;;)
        pause();
}

// A part of `size` bytes (possibly none) for a write cut short.
size_t part(size_t size)
{
    return size == 0 ? 0 : size_t(rand()) % size;
}

// A positioned write: at the chosen step only part of it reaches the file.
template <typename Next, typename Offset>
ssize_t cutShortAt(Next next, int fd, const void *buf, size_t count, Offset offset)
{
    if (regularFile(fd) && step()) {
        srand(unsigned(getpid()));
        next(fd, buf, part(count), offset);
        die();
    }
    return next(fd, buf, count, offset);
}

struct Report
{
    ~Report()
    {
        if (getenv("TESSALY_COUNT_IO"))
            fprintf(stderr, "IO %ld\n", g_count.load());
    }
} g_report;

} // namespace

extern "C" {

ssize_t write(int fd, const void *buf, size_t count)
{
    static auto next = real<ssize_t (*)(int, const void *, size_t)>("write");
    if (fd == 1 && count >= 8 && memmem(buf, count, "WRITING\n", 8)) {
        const ssize_t r = next(fd, buf, count);
        g_armed = true;
        return r;
    }
    if (regularFile(fd) && step()) {
        srand(unsigned(getpid()));
        next(fd, buf, part(count));
        die();
    }
    return next(fd, buf, count);
}

ssize_t pwrite64(int fd, const void *buf, size_t count, off64_t offset)
{
    static auto next = real<ssize_t (*)(int, const void *, size_t, off64_t)>("pwrite64");
    return cutShortAt(next, fd, buf, count, offset);
}

ssize_t pwrite(int fd, const void *buf, size_t count, off_t offset)
{
    static auto next = real<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
    return cutShortAt(next, fd, buf, count, offset);
}

ssize_t writev(int fd, const struct iovec *iov, int iovcnt)
{
    static auto next = real<ssize_t (*)(int, const struct iovec *, int)>("writev");
    if (regularFile(fd) && step())
        die();
    return next(fd, iov, iovcnt);
}

int fsync(int fd)
{
    static auto next = real<int (*)(int)>("fsync");
    if (step())
        die();
    return next(fd);
}

int fdatasync(int fd)
{
    static auto next = real<int (*)(int)>("fdatasync");
    if (step())
        die();
    return next(fd);
}

int ftruncate(int fd, off_t length)
{
    static auto next = real<int (*)(int, off_t)>("ftruncate");
    if (step())
        die();
    return next(fd, length);
}

int ftruncate64(int fd, off64_t length)
{
    static auto next = real<int (*)(int, off64_t)>("ftruncate64");
    if (step())
        die();
    return next(fd, length);
}

int rename(const char *from, const char *to)
{
    static auto next = real<int (*)(const char *, const char *)>("rename");
    if (step())
        die();
    return next(from, to);
}

int renameat(int fromDir, const char *from, int toDir, const char *to)
{
    static auto next = real<int (*)(int, const char *, int, const char *)>("renameat");
    if (step())
        die();
    return next(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned flags)
{
    static auto next = real<int (*)(int, const char *, int, const char *, unsigned)>("renameat2");
    if (step())
        die();
    return next(fromDir, from, toDir, to, flags);
}

int unlink(const char *path)
{
    static auto next = real<int (*)(const char *)>("unlink");
    if (step())
        die();
    return next(path);
}

} // extern "C"
