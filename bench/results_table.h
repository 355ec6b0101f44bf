// What the benchmarks share to turn rounds of samples into one Markdown table: samples by measure
// and subject, medians, ratios to a reference taken round by round, and the table itself.
#pragma once

#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace morvane::bench {

// Values by measure and subject, one per round.
class Samples {
 public:
  void add(const std::string& measure, const std::string& subject, double value) {
    values_[{measure, subject}].push_back(value);
  }
  const std::vector<double>& of(const std::string& measure, const std::string& subject) const {
    return values_.at({measure, subject});
  }
  bool has(const std::string& measure, const std::string& subject) const {
    return values_.contains({measure, subject});
  }

 private:
  std::map<std::pair<std::string, std::string>, std::vector<double>> values_;
};

double median(std::vector<double> values);
std::string format(double value, int decimals);

// The median over rounds of value / reference-in-the-same-round, where the reference is the
// lowest of `references` in that round; nullopt if a reference is zero.
std::optional<double> medianRatio(const std::vector<double>& values,
                                  const std::vector<std::vector<double>>& references);

// A ratio that could not be taken (the reference was zero) meets no target.
constexpr double kNoRatio = std::numeric_limits<double>::infinity();

// "met" or "**missed**".
std::string verdict(bool met);

class Table {
 public:
  // `ratioHeading` names the ratio column, e.g. "× best peer".
  explicit Table(const std::string& ratioHeading);
  void add(std::string measure, std::string subject, const std::vector<double>& values,
           int decimals, std::optional<double> ratio, std::string target);
  // A row whose cells are given as they are shown.
  void addRow(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }
  void print() const;

 private:
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace morvane::bench
