// Reads the pass periods that morvane_pace_bench wrote with --benchmark_out_format=csv.
#pragma once

#include <string>
#include <vector>

namespace morvane::bench {

struct PaceResult {
  long k = 0;
  double expectedMs = 0;
  std::vector<double> periodsMs;  // one per repetition

  // (median period - expected) / expected, in percent.
  double medianErrorPercent() const;
};

// One result per k, in the order the file lists them. Throws std::runtime_error if the file
// cannot be read or lacks the expected columns.
std::vector<PaceResult> readPaceResults(const std::string& csvPath);

}  // namespace morvane::bench
