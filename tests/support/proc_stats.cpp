/*
 * Turns the text of a process's stat and status files into numbers, reading the file afresh on
 * each call. CPU time is found by position, memory by field name. A file that cannot be opened, or
 * a status field that is absent, ends in std::runtime_error.
 */
#include "support/proc_stats.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace morvane::testing {

namespace {

std::string readProcFile(pid_t pid, const char* name) {
  const std::string path = "/proc/" + std::to_string(pid) + "/" + name;
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  if (!file) {
    throw std::runtime_error("cannot read " + path);
  }
  return text.str();
}

long statusFieldKib(pid_t pid, const std::string& field) {
  std::istringstream status(readProcFile(pid, "status"));
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field + ":")) {
      // std::stol skips the padding and stops at the unit: "VmRSS:   5124 kB" gives 5124.
      return std::stol(line.substr(field.size() + 1));
    }
  }
  throw std::runtime_error("no " + field + " in /proc/" + std::to_string(pid) + "/status");
}

}  // namespace

double cpuSeconds(pid_t pid) {
  const std::string stat = readProcFile(pid, "stat");
  // The command name in parentheses may hold spaces; fields are counted after its closing one.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string skipped;
  // The text now starts at field 3, so eleven fields, 3 to 13, are skipped before utime (14) and
  // stime (15).
  for (int field = 3; field < 14; ++field) {
    fields >> skipped;
  }
  unsigned long long userTicks = 0;
  unsigned long long systemTicks = 0;
  fields >> userTicks >> systemTicks;
  return static_cast<double>(userTicks + systemTicks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long peakResidentKib(pid_t pid) {
  return statusFieldKib(pid, "VmHWM");
}

long residentKib(pid_t pid) {
  return statusFieldKib(pid, "VmRSS");
}

}  // namespace morvane::testing
