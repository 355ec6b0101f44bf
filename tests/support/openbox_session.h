// A window manager on a test's X server, as a desktop has one: openbox with a configuration that
// binds no keys and no clicks on the programs' windows, so that focus, activation and the system
// keys stay the programs' own affair, as on a desktop where the window system decides them.
#pragma once

#include <memory>
#include <string>

#include "support/child_process.h"

namespace morvane::testing {

class OpenboxSession {
 public:
  // Returns once openbox manages the screen of `display`. Throws std::runtime_error (with its
  // stderr) if it does not within ten seconds (scaled, time_scale.h).
  explicit OpenboxSession(const std::string& display);

  OpenboxSession(const OpenboxSession&) = delete;
  OpenboxSession& operator=(const OpenboxSession&) = delete;

 private:
  std::unique_ptr<ChildProcess> process_;
};

}  // namespace morvane::testing
