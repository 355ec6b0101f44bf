/*
 * Reduces samples to medians and ratios and lays them out as Markdown rows. Rows gather in the
 * table as finished text, headings first, and are written to standard output only by print.
 */
#include "results_table.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace morvane::bench {

// Takes a copy, so sorting leaves the caller's values in round order, which medianRatio relies on.
double median(std::vector<double> values) {
  std::ranges::sort(values);
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string format(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Values 6 and 8 against references {3, 5} and {4, 2} have the round bests 3 and 2, so the ratios
// are 2 and 4 and the result is 3.
std::optional<double> medianRatio(const std::vector<double>& values,
                                  const std::vector<std::vector<double>>& references) {
  std::vector<double> ratios;
  for (size_t round = 0; round < values.size(); ++round) {
    double best = std::numeric_limits<double>::infinity();
    for (const auto& reference : references) {
      // A reference with fewer rounds than the values makes at() throw.
      best = std::min(best, reference.at(round));
    }
    if (best <= 0) {
      return std::nullopt;
    }
    ratios.push_back(values[round] / best);
  }
  return median(ratios);
}

std::string verdict(bool met) {
  return met ? "met" : "**missed**";
}

Table::Table(const std::string& ratioHeading) {
  rows_.push_back({"Measure", "Subject", "Median", "Min–max", ratioHeading, "Target"});
  rows_.push_back({"---", "---", "---:", "---:", "---:", "---"});
}

void Table::add(std::string measure, std::string subject, const std::vector<double>& values,
                int decimals, std::optional<double> ratio, std::string target) {
  // There must be at least one value, since both the range and the median need one.
  const auto [low, high] = std::ranges::minmax(values);
  rows_.push_back({std::move(measure), std::move(subject), format(median(values), decimals),
                   format(low, decimals) + "–" + format(high, decimals),
                   ratio ? format(*ratio, 2) : "", std::move(target)});
}

void Table::print() const {
  for (const auto& row : rows_) {
    std::string line = "|";
    for (const auto& cell : row) {
      line += " " + cell + " |";
    }
    std::cout << line << "\n";
  }
}

}  // namespace morvane::bench
