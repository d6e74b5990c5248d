/*
 * Sums user and system CPU time into seconds: 1.6 s and 2.7 s give 4.3.
 */
#include "CpuTime.h"

namespace vt::bench {

double cpuSeconds(const rusage& usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return cpuSeconds(usage);
}

} // namespace vt::bench
