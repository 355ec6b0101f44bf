#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "support/child_process.h"
#include "support/frame_matcher.h"
#include "support/kwin_session.h"
#include "support/watched_window.h"
#include "support/x11_display.h"

namespace morvane::testing {

// The real program as a Wayland client of its own headless KWin on an output of scale 1.5, as a
// desktop at 150 % sets it, with its window placed where its logical pixels' corners are device
// pixels' corners, and its pixels read as the double-size frames at 3/4, decoded as the program
// decodes them for that scale. The pointer goes through the compositor, as a person's would.
class KwinViewer : public WatchedWindow {
 public:
  static constexpr double kOutputScale = 1.5;

  KwinViewer();
  ~KwinViewer();

  KwinSession& session() { return *kwin_; }
  // The client area on the screen, in logical pixels.
  const Region& window() const { return window_; }
  // The client area in device pixels, as the compositor shows it.
  WindowSize deviceSize() {
    const RgbImage shown = kwin_->grab(window_);
    return {shown.width, shown.height};
  }
  ChildProcess& program() { return *program_; }

  // (x, y) in the window's client area.
  void movePointerTo(int x, int y);
  void click();

  // The frames as the window shows them at 1.5.
  static const FrameMatcher& frames();

 private:
  std::unique_ptr<KwinSession> kwin_;
  std::unique_ptr<ChildProcess> program_;
  Region window_;
};

}  // namespace morvane::testing
