// A Windows program of Morvane under Wine in its own Xvfb, with its window found by the caption
// and its pixels read as frame numbers. Input goes through XTest, as a person's would. The test
// program is built once for each Windows program: MORVANE_PROGRAM under the launcher MORVANE_WINE
// in the prefix MORVANE_WINE_PREFIX, or at scale 2 in MORVANE_WINE_PREFIX_AT_SCALE_2, whose
// screens are set to twice the density (LogPixels 192, wine_prefix.sh).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/frame_matcher.h"
#include "support/openbox_session.h"
#include "support/watched_window.h"
#include "support/x11_display.h"
#include "support/xvfb_server.h"

namespace morvane::testing {

// The program decodes with the Windows Imaging Component, the tests with TurboJPEG: under Wine
// the two differ by a mean of 0.18 to 0.20 per byte, depending on the frame, while the closest
// two frames differ by 2.6 (the SameFrameTolerance test checks the margin, at both scales).
inline constexpr double kSameFrame = 1.0;

// Why the 32-bit Wine cannot run the program on this machine (a kernel without IA-32 emulation),
// or nothing when it can. Found by running the launcher once; wine64 is never excused.
const std::optional<std::string>& whyWineCannotRun();

// A test that runs the program under Wine: skipped, with the reason, where Wine cannot run it.
class WineTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

// The program the tests start: MORVANE_PROGRAM, or the one MORVANE_TEST_PROGRAM names in the
// environment (with the prefix MORVANE_TEST_WINE_PREFIX names), as the installer's test starts
// the program an installer put in a prefix of its own.
std::string programUnderTest();

// Wine's own setting for the program: the prefix the test run made for `scale` device pixels a
// logical pixel (1 or 2), no debug output, and no Mono or Gecko to offer.
std::map<std::string, std::string> wineEnvironment(const std::string& display, int scale = 1);

// Starts the program under Wine on `display`, with `arguments`, at `scale`.
std::unique_ptr<ChildProcess> startUnderWine(const std::string& display,
                                             const std::vector<std::string>& arguments = {},
                                             int scale = 1);

// Runs one of the tests' own Windows programs (helpers/NAME.cpp) under Wine on `display`.
std::unique_ptr<ChildProcess> startHelper(const std::string& display, const std::string& name,
                                          const std::vector<std::string>& arguments);

// Whether the keyboard focus lies in `window` (Wine may give it to a window of its own inside),
// and waiting up to `timeout` for it to.
bool hasKeyboardFocus(X11Display& display, WindowId window);
bool waitForKeyboardFocus(X11Display& display, WindowId window, std::chrono::milliseconds timeout);

struct WineViewerOptions {
  // A window manager (openbox) on the display, as a desktop has one; the viewer is ready once it
  // has given the window the keyboard focus.
  bool windowManager = false;
  // Device pixels a logical pixel: the program's prefix and screen at that scale (1 or 2).
  int scale = 1;
};

// Reads the window as frames: at scale 2 the double-size frames pixel for pixel, or during a run
// faster than a picture every 100 ms the frames themselves stretched soft.
class WineViewer : public WatchedWindow {
 public:
  explicit WineViewer(const WineViewerOptions& options = {});

  X11Display& display() { return *display_; }
  const std::string& displayName() const { return xvfb_->display(); }
  WindowId window() const { return window_; }
  ChildProcess& program() { return *program_; }

  void typeKey(KeySymbol keysym) { display_->typeKeysym(keysym); }
  // (x, y) in the window's client area, in logical pixels: the device pixel at their top-left.
  void movePointerTo(int x, int y) { display_->movePointerTo(window_, x * scale_, y * scale_); }
  // (x, y) in the window's client area, in device pixels.
  void movePointerToDevicePixel(int x, int y) { display_->movePointerTo(window_, x, y); }
  int devicePixelsPerLogical() const { return scale_; }

  // The frames as the window shows them at `scale`.
  static const FrameMatcher& frames(int scale = 1);

 private:
  int scale_;
  std::unique_ptr<XvfbServer> xvfb_;
  std::unique_ptr<X11Display> display_;
  std::unique_ptr<OpenboxSession> windowManager_;
  std::unique_ptr<ChildProcess> program_;
  WindowId window_ = 0;
};

}  // namespace morvane::testing
