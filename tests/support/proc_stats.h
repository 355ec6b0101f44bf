// What /proc says about a running process: CPU time and memory.
#pragma once

#include <sys/types.h>

namespace morvane::testing {

// utime + stime of the whole process (all threads), in seconds.
double cpuSeconds(pid_t pid);
// VmHWM (peak resident set) and VmRSS (resident set now) in KiB.
long peakResidentKib(pid_t pid);
long residentKib(pid_t pid);

}  // namespace morvane::testing
