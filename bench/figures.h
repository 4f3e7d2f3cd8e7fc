#pragma once
// How the benchmarks print: one line per figure, in the same columns, with its target where
// there is one; and the statistics they report.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace quarvento::bench {

// "quarvento   CPU while waiting at the main menu     0.120 %      (target < 0.2) ok"
inline void printFigure(const std::string& program, const std::string& what, double value,
                        const char* unit, std::optional<double> targetBelow = std::nullopt) {
  std::printf("%-11s %-52s %10.3f ", program.c_str(), what.c_str(), value);
  if (targetBelow)
    std::printf("%-6s (target < %g) %s\n", unit, *targetBelow,
                value < *targetBelow ? "ok" : "OVER TARGET");
  else
    std::printf("%s\n", unit);
  std::fflush(stdout);  // a figure shows as soon as it is measured, also through a pipe
}

// A part of the figure above it, indented under it.
inline void printPart(const std::string& program, const std::string& what, double value,
                      const char* unit) {
  printFigure(program, "  " + what, value, unit);
}

// The nearest-rank percentile: the smallest value with at least `percent` of them at or below.
inline double percentile(std::vector<double> values, double percent) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  auto rank = static_cast<std::size_t>(std::ceil(percent / 100 * static_cast<double>(values.size())));
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

inline double mean(const std::vector<double>& values) {
  double sum = 0;
  for (double value : values) sum += value;
  return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

inline double largest(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

}  // namespace quarvento::bench
