// What processes use, as the benchmarks report it: processor time as % of one core, memory in MiB.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <vector>

namespace morvane::bench {

// For each group, the % of one core its processes use (utime + stime from /proc) over the next
// `window`, timed on the steady clock.
std::vector<double> cpuPercentOver(const std::vector<std::vector<pid_t>>& groups,
                                   std::chrono::milliseconds window);

// The most memory `pid` has had resident (VmHWM), in MiB.
double peakResidentMib(pid_t pid);

}  // namespace morvane::bench
