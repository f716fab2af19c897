#pragma once
// Timing for the benchmarks: one run in nanoseconds, and the median of several.
#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace BenchTiming {

inline qint64 median(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline qint64 timed(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed();
}

} // namespace BenchTiming
