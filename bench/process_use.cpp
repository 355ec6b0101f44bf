/*
 * Measures processor use by reading each group's total processor time twice, with a sleep in
 * between, and dividing the growth by the time that really passed. Results keep the order of the
 * groups.
 */
#include "process_use.h"

#include <thread>

#include "support/proc_stats.h"

namespace morvane::bench {
namespace {

std::vector<double> cpuSecondsOf(const std::vector<std::vector<pid_t>>& groups) {
  std::vector<double> seconds;
  for (const auto& pids : groups) {
    double sum = 0;
    for (const pid_t pid : pids) {
      sum += testing::cpuSeconds(pid);
    }
    seconds.push_back(sum);
  }
  return seconds;
}

}  // namespace

std::vector<double> cpuPercentOver(const std::vector<std::vector<pid_t>>& groups,
                                   std::chrono::milliseconds window) {
  const auto start = std::chrono::steady_clock::now();
  const auto atStart = cpuSecondsOf(groups);
  std::this_thread::sleep_for(window);
  const auto atEnd = cpuSecondsOf(groups);
  // The measured time is used because a sleep can overrun. A group that used 0.5 s of processor
  // time in 2 s gives 25, and two fully busy cores give 200.
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::vector<double> percent;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    percent.push_back((atEnd[i] - atStart[i]) / elapsed * 100);
  }
  return percent;
}

double peakResidentMib(pid_t pid) {
  return static_cast<double>(testing::peakResidentKib(pid)) / 1024;
}

}  // namespace morvane::bench
