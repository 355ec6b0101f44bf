// A local X server reached over TCP, as a display on another machine would be. socat listens on
// 127.0.0.1 only, so no port opens beyond this machine, and forwards each connection to the
// server's local socket; clients given display() talk to the server through TCP.
#pragma once

#include <memory>
#include <string>

#include "support/child_process.h"

namespace morvane::testing {

class LoopbackTcpDisplay {
 public:
  // `localDisplay` is the server's own name, ":N". Returns once connections to display() are
  // accepted; throws std::runtime_error (with socat's stderr) if they are not within five seconds.
  explicit LoopbackTcpDisplay(const std::string& localDisplay);

  LoopbackTcpDisplay(const LoopbackTcpDisplay&) = delete;
  LoopbackTcpDisplay& operator=(const LoopbackTcpDisplay&) = delete;

  // "127.0.0.1:M", for DISPLAY.
  const std::string& display() const { return display_; }

 private:
  std::unique_ptr<ChildProcess> forwarder_;
  std::string display_;
};

// A display number whose TCP port (6000 + number) on 127.0.0.1 nothing listens on now.
int unusedLoopbackDisplayNumber();

}  // namespace morvane::testing
