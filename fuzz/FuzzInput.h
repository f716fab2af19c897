#pragma once
// What the fuzz targets share: the input as bytes, and an input split into
// several pages. A page never holds a NUL byte (the transport keeps each
// chunk only up to its first NUL), so NUL separates the pages of one input.
#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>

namespace FuzzInput {

inline QByteArray Bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

inline QList<QByteArray> Pages(const uint8_t *data, size_t size)
{
    return Bytes(data, size).split('\0');
}

// A check that holds for every input; a broken one is a finding.
inline void Require(bool holds)
{
    if (!holds)
        __builtin_trap();
}

} // namespace FuzzInput
