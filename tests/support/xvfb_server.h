// A private X server for one test or benchmark run: Xvfb on a free display number, 1280x1024 at
// 24-bit TrueColor (or that many times a scale), no TCP, no window manager; MIT-SHM unless told
// otherwise.
#pragma once

#include <sys/types.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "support/child_process.h"

namespace morvane::testing {

class XvfbStartError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct XvfbOptions {
  // Whether the server offers MIT-SHM; without it, clients send pictures through the connection.
  bool sharedMemory = true;
  // Device pixels a pixel of the 1280x1024 screen: at 2, a screen of the same size at twice the
  // density, which holds a window made for it at that scale.
  int scale = 1;
};

class XvfbServer {
 public:
  static constexpr int kScreenWidth = 1280;
  static constexpr int kScreenHeight = 1024;

  // Returns once the server accepts connections. Throws XvfbStartError (with Xvfb's stderr) if
  // Xvfb is missing, exits, or does not become ready within ten seconds (scaled, time_scale.h).
  explicit XvfbServer(const XvfbOptions& options = {});
  // Stops the server and reaps it.
  ~XvfbServer() = default;

  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // The display name, ":N", to put in DISPLAY or pass to X11Display.
  const std::string& display() const { return display_; }
  pid_t pid() const { return process_->pid(); }

 private:
  std::unique_ptr<ChildProcess> process_;
  std::string display_;
};

}  // namespace morvane::testing
