// Catches the first frame a program draws, however briefly it stays up.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string_view>

#include "support/frame_matcher.h"
#include "support/x11_display.h"

namespace morvane::testing {

// Frame 0 is up only from start-up to the first pass of the loop, about one display refresh:
// too short to be sure of catching by polling. Instead every drawing on the screen is reported
// as it lands, and on each report the server is grabbed, so the program can draw nothing more
// until its window is read.
class ScreenDrawings {
 public:
  enum class Where {
    // Drawings that land on the screen: where windows draw straight onto it.
    onTheScreen,
    // Drawings in each window made from now on, as they land in the window's own pixels: where
    // windows draw off the screen and a compositor shows them (XWayland).
    inEachNewWindow,
  };

  // Starts watching before the program exists, so its first drawing is seen. Throws
  // std::runtime_error if the server has no DAMAGE extension.
  explicit ScreenDrawings(X11Display& display, Where where = Where::onTheScreen);

  // XWayland holds no other client while one grabs the server, so the program that draws is
  // stopped (SIGSTOP) instead while its window is read, and continued after.
  void stopWhileReading(pid_t program) { stoppedWhileReading_ = program; }

  // The first frame drawn in the window titled `title`: the first drawing there that differs
  // from one of `frames` by less than `tolerance`.
  std::optional<FrameMatch> firstFrame(std::string_view title, const FrameMatcher& frames,
                                       double tolerance, std::chrono::milliseconds timeout);

 private:
  X11Display& display_;
  Where where_;
  pid_t stoppedWhileReading_ = 0;
  int damageEvent_ = 0;
};

}  // namespace morvane::testing
