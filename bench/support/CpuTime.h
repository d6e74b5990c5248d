#pragma once

#include <sys/resource.h>

namespace vt::bench {

// User and system time together, in seconds.
double cpuSeconds(const rusage& usage);

// getrusage(`who`): RUSAGE_SELF for the whole process, RUSAGE_THREAD for the
// calling thread.
double cpuSeconds(int who);

} // namespace vt::bench
