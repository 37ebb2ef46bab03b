// The clocks and the summary the benchmarks share: the calling thread's CPU
// time, and medians.
#pragma once

#include <time.h>

#include <algorithm>
#include <vector>

namespace bench {

// CPU time of the calling thread (CLOCK_THREAD_CPUTIME_ID), in ms: what the
// main thread itself spent, not the time it waited for others.
inline double threadCpuMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace bench
