/*
 * Turns a benchmark CSV file into pass periods grouped by k. The header line fixes each column's
 * place, so later rows are read by name rather than by a set position. Each row kept is added to
 * the newest result, and the median error is worked out afterwards from the gathered periods.
 */
#include "pace_results.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace morvane::bench {

namespace {

// Commas inside quotes stay in their cell and the quotes are dropped, so "a,b",2 gives the two
// cells a,b and 2.
std::vector<std::string> splitCsvLine(const std::string& line) {
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      cells.emplace_back();
    } else {
      cells.back() += c;
    }
  }
  return cells;
}

size_t columnOf(const std::vector<std::string>& header, const std::string& name) {
  const auto found = std::ranges::find(header, name);
  if (found == header.end()) {
    throw std::runtime_error("pace results have no column " + name);
  }
  return static_cast<size_t>(found - header.begin());
}

bool isAggregate(const std::string& name) {
  for (const std::string suffix : {"_mean", "_median", "_stddev", "_cv"}) {
    if (name.ends_with(suffix)) {
      return true;
    }
  }
  return false;
}

}  // namespace

double PaceResult::medianErrorPercent() const {
  std::vector<double> sorted = periodsMs;
  std::ranges::sort(sorted);
  const size_t middle = sorted.size() / 2;
  // An even count takes the mean of the middle two: 5.0, 5.1, 5.2 and 5.3 give 5.15, which is 3 %
  // above an expected 5.0.
  const double median =
      sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  return (median - expectedMs) / expectedMs * 100;
}

std::vector<PaceResult> readPaceResults(const std::string& csvPath) {
  std::ifstream file(csvPath);
  std::string line;
  // Google Benchmark may write context lines before the header; the header starts with "name".
  while (std::getline(file, line) && !line.starts_with("name,")) {
  }
  // The stream has failed here both when the file did not open and when it ended without a header.
  if (!file) {
    throw std::runtime_error("no pace results in " + csvPath);
  }
  const auto header = splitCsvLine(line);
  const size_t name = columnOf(header, "name");
  const size_t realTime = columnOf(header, "real_time");
  const size_t timeUnit = columnOf(header, "time_unit");
  const size_t k = columnOf(header, "k");
  const size_t expected = columnOf(header, "expected_ms");

  std::vector<PaceResult> results;
  while (std::getline(file, line)) {
    const auto cells = splitCsvLine(line);
    // The length check comes first, so that no header index reaches past the end of a short row.
    if (cells.size() != header.size() || isAggregate(cells[name])) {
      continue;
    }
    if (cells[timeUnit] != "ms") {
      throw std::runtime_error("pace results in " + cells[timeUnit] + ", not ms");
    }
    const long rowK = std::lround(std::stod(cells[k]));
    // Only the newest result is compared, so rows share a result only while they are adjacent: k =
    // 1000, 1000, 10000 gives two results.
    if (results.empty() || results.back().k != rowK) {
      results.push_back({.k = rowK, .expectedMs = std::stod(cells[expected]), .periodsMs = {}});
    }
    results.back().periodsMs.push_back(std::stod(cells[realTime]));
  }
  return results;
}

}  // namespace morvane::bench
