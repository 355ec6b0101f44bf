/*
 * Keeps a wineserver running for one prefix and finds the Linux processes that belong to it. The
 * constructor starts the server and returns only once its socket exists, so programs launched
 * afterwards join that server. The same environment goes to the server and to each subject, and
 * its WINEPREFIX entry is also what the process queries search for in /proc. Those queries scan
 * afresh on each call, so a result is a snapshot that may already be out of date.
 */
#include "wine_setup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace morvane::bench {
namespace {

// The NUL-separated strings of /proc/PID/cmdline or /proc/PID/environ; empty if the process has
// gone or is not ours to read.
std::vector<std::string> procStrings(pid_t pid, const char* file) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> strings;
  std::istringstream parts(text);
  // The final NUL adds no extra entry, but empty strings between others are kept: "a\0\0b\0" gives
  // "a", "" and "b".
  for (std::string part; std::getline(parts, part, '\0');) {
    strings.push_back(part);
  }
  return strings;
}

// Whether the wineserver of `prefix` listens: its socket is in a folder named by the prefix
// folder's device and inode, under /tmp/.wine-UID or, in Debian's build, /tmp/wine-XXXXXX.
bool serverListens(const std::string& prefix) {
  struct stat folder {};
  // Throwing, rather than returning false, ends the constructor's wait at once when the folder
  // cannot be examined.
  if (stat(prefix.c_str(), &folder) != 0) {
    throw std::runtime_error("no Wine prefix " + prefix);
  }
  char name[64];
  // Lowercase hex without padding: device 0x801 and inode 0x1234 give "server-801-1234".
  std::snprintf(name, sizeof name, "server-%llx-%llx",
                static_cast<unsigned long long>(folder.st_dev),
                static_cast<unsigned long long>(folder.st_ino));
  for (const auto& entry : std::filesystem::directory_iterator("/tmp")) {
    const std::string base = entry.path().filename();
    if ((base.starts_with("wine-") || base == ".wine-" + std::to_string(getuid())) &&
        std::filesystem::exists(entry.path() / name / "socket")) {
      return true;
    }
  }
  return false;
}

}  // namespace

// environment_ reads setup_.prefix, not the moved-from parameter, so setup_ must stay declared
// before it in the class.
WinePrefix::WinePrefix(WineSetup setup)
    : setup_(std::move(setup)),
      environment_{{"WINEPREFIX", setup_.prefix},
                   {"WINEDEBUG", "-all"},
                   {"WINEDLLOVERRIDES", "mscoree,mshtml="}} {
  wineserver_ = std::make_unique<testing::ChildProcess>(
      setup_.wineserver, std::vector<std::string>{"--foreground", "--persistent"}, environment_);
  // The server is ready once its socket exists; a program started before would start a server
  // of its own.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!serverListens(setup_.prefix)) {
    // This wait also paces the polling, and notices a server that exits before the deadline.
    if (wineserver_->waitForExit(std::chrono::milliseconds(10))) {
      throw std::runtime_error(setup_.wineserver +
                               " ended at once: " + wineserver_->capturedStderr());
    }
    if (std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error(setup_.wineserver + " did not listen within 10 s");
    }
  }
}

Subject WinePrefix::subject(const std::string& name, const std::string& executable) const {
  return Subject{name, setup_.loader, {executable}, environment_};
}

std::vector<pid_t> WinePrefix::processesOfThePrefix() const {
  // Compared as a whole string, so the prefix must be spelled identically: "/p/a" matches neither
  // "/p/a/" nor "/p/ab".
  const std::string wanted = "WINEPREFIX=" + setup_.prefix;
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    // Skips entries such as "self", on which std::stol would throw.
    if (name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    const auto pid = static_cast<pid_t>(std::stol(name));
    for (const auto& variable : procStrings(pid, "environ")) {
      if (variable == wanted) {
        found.push_back(pid);
        break;
      }
    }
  }
  return found;
}

std::optional<pid_t> WinePrefix::processRunning(const std::string& executable) const {
  for (const pid_t pid : processesOfThePrefix()) {
    const auto arguments = procStrings(pid, "cmdline");
    if (!arguments.empty() && arguments.front() == executable) {
      return pid;
    }
  }
  return std::nullopt;
}

std::vector<pid_t> WinePrefix::serviceProcesses(pid_t besides) const {
  std::vector<pid_t> services;
  for (const pid_t pid : processesOfThePrefix()) {
    // The wineserver was started with the same WINEPREFIX, so the scan can return it too.
    if (pid != besides && pid != wineserverPid()) {
      services.push_back(pid);
    }
  }
  return services;
}

}  // namespace morvane::bench
