// Processor use of groups of processes, as the benchmarks report it: % of one core.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <vector>

namespace morvane::bench {

// For each group, the % of one core its processes use (utime + stime from /proc) over the next
// `window`, timed on the steady clock.
std::vector<double> cpuPercentOver(const std::vector<std::vector<pid_t>>& groups,
                                   std::chrono::milliseconds window);

}  // namespace morvane::bench
