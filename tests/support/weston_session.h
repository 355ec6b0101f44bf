// A Wayland desktop for one test: weston with its headless backend and desktop shell, running X
// programs through XWayland as a Wayland session does. Its sockets and log live in a runtime
// folder of its own.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "support/child_process.h"

namespace morvane::testing {

class WestonStartError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class WestonSession {
 public:
  static constexpr int kScreenWidth = 1280;
  static constexpr int kScreenHeight = 1024;

  // Returns once XWayland's display accepts connections; weston starts XWayland itself on the
  // first one. Throws WestonStartError, with weston's log, if weston is missing, exits, or names
  // no X display within ten seconds.
  WestonSession();
  // Stops weston, which stops XWayland, and removes the runtime folder.
  ~WestonSession();

  WestonSession(const WestonSession&) = delete;
  WestonSession& operator=(const WestonSession&) = delete;

  // XWayland's display name, ":N", to put in DISPLAY or pass to X11Display.
  const std::string& display() const { return display_; }
  // What a Wayland client of weston needs in its environment.
  std::map<std::string, std::string> waylandClientEnvironment() const;
  // What weston has logged so far, for failure messages.
  std::string log() const;

 private:
  std::string runtimeDir_;
  std::unique_ptr<ChildProcess> process_;
  std::string display_;
};

}  // namespace morvane::testing
