#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "support/child_process.h"
#include "support/ping_proxy.h"
#include "support/sway_session.h"
#include "support/watched_window.h"
#include "support/x11_display.h"

namespace morvane::testing {

// The real program as a Wayland client of its own headless sway, with its window found by its
// app id and its pixels read as frame numbers. Input goes through the compositor's seat, as a
// person's would. Offers what Viewer offers on X11, so that one test runs on both.
class WaylandViewer : public WatchedWindow {
 public:
  // With `throughPingProxy`, the program reaches sway through a PingProxy, for tests that ping it.
  // On an output of `outputScale`, the window is read as the frames of that density (1 or 2).
  explicit WaylandViewer(bool throughPingProxy = false, int outputScale = 1);
  ~WaylandViewer();

  SwaySession& session() { return *sway_; }
  PingProxy& pingProxy() { return *pingProxy_; }
  const SwayWindow& window() const { return window_; }
  // The client area in device pixels, as the compositor shows it.
  WindowSize deviceSize() {
    const RgbImage shown = sway_->grab(window_.area);
    return {shown.width, shown.height};
  }
  ChildProcess& program() { return *program_; }

  // Types the key of `keysym` (from <X11/keysym.h>) through wtype, as its keymap has it.
  void typeKey(KeySymbol keysym);
  // (x, y) in the window's client area.
  void movePointerTo(int x, int y);
  // (x, y) in the window's client area, in device pixels: fractions of the compositor's.
  void movePointerToDevicePixel(int x, int y);
  int devicePixelsPerLogical() const { return outputScale_; }
  void click();
  void pressCloseButton();
  std::optional<ExitStatus> waitForExit(std::chrono::milliseconds timeout) {
    return program_->waitForExit(timeout);
  }

 private:
  std::unique_ptr<SwaySession> sway_;
  std::unique_ptr<PingProxy> pingProxy_;
  std::unique_ptr<ChildProcess> program_;
  SwayWindow window_;
  int outputScale_;
};

// The window on an output of scale 2, as a desktop at 200 % sets it.
class WaylandViewerAtTwiceTheDensity : public WaylandViewer {
 public:
  WaylandViewerAtTwiceTheDensity() : WaylandViewer(false, 2) {}
};

}  // namespace morvane::testing
