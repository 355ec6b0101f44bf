// The program on a Wayland desktop, where it runs through XWayland: weston,
// headless, with its own window manager framing the window.
#include <gtest/gtest.h>

#include "support/frame_watch.h"
#include "support/screen_drawings.h"
#include "support/weston_session.h"
#include "viewer.h"

namespace morvane::testing {
namespace {

using namespace std::chrono_literals;

// XWayland keeps each window's pixels off the screen for the compositor, and
// reading them from the window itself gives what the window drew.
TEST(WaylandSession, ShowsTheWindowWithItsCaptionAndSizeAndPlaysFrameZeroThenOne) {
  WestonSession weston;
  X11Display display(weston.display());
  ScreenDrawings drawings(display, ScreenDrawings::Where::inEachNewWindow);
  const FrameMatcher& frames = Viewer::frames();
  ChildProcess program(MORVANE_EXECUTABLE, {}, {{"DISPLAY", weston.display()}});
  drawings.stopWhileReading(program.pid());

  const auto first = drawings.firstFrame(kCaption, frames, kExactMatch, 20s);
  ASSERT_TRUE(first.has_value()) << "no frame was ever drawn; the program said: "
                                 << program.capturedStderr() << "weston logged:\n"
                                 << weston.log();
  EXPECT_EQ(first->index, 0) << "the program said: " << program.capturedStderr();

  const auto window = display.findWindowByTitle(kCaption, 10s);
  ASSERT_TRUE(window.has_value()) << "no window titled with the caption";
  EXPECT_EQ(display.clientSize(*window), (WindowSize{1018, 736}));

  FrameWatch watch(display, *window, frames, kExactMatch);
  EXPECT_EQ(watch.waitForFrameOtherThan(0, 8s), 1);
  EXPECT_FALSE(program.waitForExit(0ms).has_value()) << program.capturedStderr();
}

}  // namespace
}  // namespace morvane::testing
