// One Wine installation and prefix that the Windows benchmark runs programs in: the loader for
// the program's architecture (/usr/lib/wine/wine for 32 bits, wine64 for 64), the prefix's own
// wineserver kept running for the whole benchmark so that the prefix stays warm, and the Linux
// processes that run the prefix's Windows programs.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "first_frame.h"
#include "support/child_process.h"

namespace morvane::bench {

struct WineSetup {
  std::string loader;
  std::string wineserver;
  std::string prefix;  // made beforehand with wineboot
};

class WinePrefix {
 public:
  // Starts the prefix's wineserver, persistent, in the foreground, so that its services keep
  // running between programs, as Windows' do.
  explicit WinePrefix(WineSetup setup);

  const WineSetup& setup() const { return setup_; }
  pid_t wineserverPid() const { return wineserver_->pid(); }

  // `executable` (a Linux path to a .exe) started through the loader, as a subject to time.
  Subject subject(const std::string& name, const std::string& executable) const;

  // The Linux process that runs the Windows program `executable`: the one of this prefix whose
  // /proc/PID/cmdline starts with that path (Wine puts the program's path in argv[0]).
  std::optional<pid_t> processRunning(const std::string& executable) const;
  // Every other process of the prefix but the wineserver: its services and its desktop.
  std::vector<pid_t> serviceProcesses(pid_t besides) const;

 private:
  std::vector<pid_t> processesOfThePrefix() const;

  WineSetup setup_;
  std::map<std::string, std::string> environment_;
  std::unique_ptr<testing::ChildProcess> wineserver_;
};

}  // namespace morvane::bench
