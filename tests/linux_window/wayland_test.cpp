// The program on a Wayland desktop: natively, as a Wayland client of headless sway (which draws
// the decorations) and of headless weston (which leaves them to libdecor); and through XWayland
// when told to speak X11.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "program_under_test.h"
#include "support/frame_watch.h"
#include "support/screen_drawings.h"
#include "support/sway_session.h"
#include "support/weston_session.h"
#include "viewer.h"

namespace morvane::testing {
namespace {

using namespace std::chrono_literals;

TEST(WaylandWindow, ShowsTheWindowWithItsCaptionAndSizeAndPlaysFrameZeroThenOne) {
  std::unique_ptr<SwaySession> sway;
  try {
    sway = std::make_unique<SwaySession>();
  } catch (const SwayStartError& error) {
    GTEST_SKIP() << "no Wayland compositor to test with: " << error.what();
  }
  const FrameMatcher& frames = Viewer::frames();
  ChildProcess program(programUnderTest(), {}, sway->clientEnvironment());
  const auto window = sway->findWindow("morvane", 20s);
  ASSERT_TRUE(window.has_value()) << "no window of app id morvane; the program said: "
                                  << program.capturedStderr();
  EXPECT_EQ(window->title, kCaption);
  EXPECT_EQ(window->area.width, 1018);
  EXPECT_EQ(window->area.height, 736);
  // Equal least and greatest sizes: sway floats the window rather than tiling it.
  EXPECT_TRUE(window->floating);

  FrameWatch watch([&] { return sway->grab(window->area); }, [](int, int) {}, frames, kExactMatch);
  // Frame 0 stays up a display refresh, too short for every grab to catch it: what is seen
  // first is frame 0 or 1, and frame 1 then stays five seconds.
  const int first = watch.frameShown();
  EXPECT_TRUE(first == 0 || first == 1) << "first seen: frame " << first;
  if (first == 0) {
    EXPECT_EQ(watch.waitForFrameOtherThan(0, 8s), 1);
  }
  EXPECT_EQ(watch.waitForFrameOtherThan(1, 8s), 2);
  EXPECT_FALSE(program.waitForExit(0ms).has_value()) << program.capturedStderr();
}

TEST(WaylandWindow, WithoutServerSideDecorationsLibdecorDrawsThem) {
  std::unique_ptr<WestonSession> weston;
  try {
    weston = std::make_unique<WestonSession>();
  } catch (const WestonStartError& error) {
    GTEST_SKIP() << "no weston to test with: " << error.what();
  }
  auto environment = weston->waylandClientEnvironment();
  // The protocol's messages, which show what the program and libdecor ask of weston.
  environment["WAYLAND_DEBUG"] = "client";
  ChildProcess program(programUnderTest(), {}, environment);
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  std::string said;
  // The first frame callback of the window's surface answered: the window is on screen with
  // its picture.
  const std::regex frameRequested(R"(wl_surface@\d+\.frame\(new id wl_callback@(\d+)\))");
  for (;;) {
    said = program.capturedStderr();
    std::smatch request;
    if (std::regex_search(said, request, frameRequested) &&
        said.find("wl_callback@" + request[1].str() + ".done(", request.position(0)) !=
            std::string::npos) {
      break;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), deadline)
        << "the window was never shown; weston logged:\n"
        << weston->log() << "\nthe program said:\n"
        << said.substr(0, 4000);
    ASSERT_FALSE(program.waitForExit(50ms).has_value()) << said.substr(0, 4000);
  }
  EXPECT_EQ(said.find("zxdg_decoration_manager_v1"), std::string::npos)
      << "weston offers no server-side decorations";
  EXPECT_NE(said.find("xdg_toplevel@"), std::string::npos) << "no toplevel";
  // libdecor's frame: title bar and borders as subsurfaces of the window, each with a buffer.
  EXPECT_NE(said.find("wl_subcompositor@"), std::string::npos) << "libdecor drew nothing";
  EXPECT_NE(said.find(".get_subsurface("), std::string::npos) << "libdecor drew nothing";
  EXPECT_FALSE(program.waitForExit(0ms).has_value());
}

// XWayland keeps each window's pixels off the screen for the compositor, and
// reading them from the window itself gives what the window drew.
TEST(XWaylandWindow, ShowsTheWindowWithItsCaptionAndSizeAndPlaysFrameZeroThenOne) {
  WestonSession weston;
  X11Display display(weston.display());
  ScreenDrawings drawings(display, ScreenDrawings::Where::inEachNewWindow);
  const FrameMatcher& frames = Viewer::frames();
  auto environment = weston.waylandClientEnvironment();
  environment["DISPLAY"] = weston.display();
  environment["MORVANE_WINDOW_SYSTEM"] = "x11";
  ChildProcess program(programUnderTest(), {}, environment);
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
