#pragma once
// Include in one file of a test program only: it replaces rename() for the
// whole process, so a test can make the replacement of one file fail as a
// disk would (EIO), while everything else is renamed as usual.
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace FailingRename {
// Renames onto a path that ends with this text fail while it is not empty.
inline const char *&target()
{
    static const char *t = nullptr;
    return t;
}
} // namespace FailingRename

extern "C" int rename(const char *from, const char *to) noexcept
{
    using Rename = int (*)(const char *, const char *);
    static const auto next = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    const char *t = FailingRename::target();
    const size_t toLength = std::strlen(to), tLength = t ? std::strlen(t) : 0;
    if (t && toLength >= tLength && std::strcmp(to + toLength - tLength, t) == 0) {
        errno = EIO;
        return -1;
    }
    return next(from, to);
}
