// The monitor a window is on, whose refresh rate sets the fastest pace, from the monitors'
// places and the window's, as the X11 and Windows programs choose it.
#include "platform/desktop/monitor_under_window.h"

#include <gtest/gtest.h>

#include <vector>

namespace morvane::platform {
namespace {

// A 1920 x 1080 monitor at 60 Hz on the left, a 2560 x 1440 one at 144 Hz on its right, and a
// third at 75 Hz below the first.
const std::vector<Monitor> kDesk = {
    {{0, 0, 1920, 1080}, 60.0},
    {{1920, 0, 2560, 1440}, 144.0},
    {{0, 1080, 1920, 1080}, 75.0},
};

TEST(MonitorUnderWindow, TheMonitorShowingMostOfTheWindowOrElseTheNearest) {
  struct Case {
    const char* what;
    ScreenArea window;
    int expected;  // index in kDesk
  };
  const Case cases[] = {
      {"wholly on the first", {3, 29, 1018, 736}, 0},
      {"wholly on the second", {2000, 100, 1018, 736}, 1},
      {"wholly on the third", {100, 1200, 1018, 736}, 2},
      {"mostly on the first", {1400, 100, 1018, 736}, 0},
      {"mostly on the second", {1500, 100, 1018, 736}, 1},
      {"across all three, mostly the second", {1800, 1000, 1018, 736}, 1},
      {"half and half: the first listed", {1411, 0, 1018, 736}, 0},
      {"off the left edge", {-500, 100, 1018, 736}, 0},
      {"beyond the right edge, nearest the second", {5000, 100, 1018, 736}, 1},
      {"below everything, nearest the third", {100, 4000, 1018, 736}, 2},
      {"past the far corner, nearest the second", {4600, 1500, 1018, 736}, 1},
      {"over the whole desk: the largest", {-100, -100, 5000, 3000}, 1},
  };
  for (const Case& c : cases) {
    const Monitor* chosen = monitorUnder(kDesk, c.window);
    ASSERT_NE(chosen, nullptr) << c.what;
    EXPECT_EQ(chosen - kDesk.data(), c.expected) << c.what;
  }
}

TEST(MonitorUnderWindow, NoneWithoutMonitorsAndTheOnlyOneOtherwise) {
  EXPECT_EQ(monitorUnder({}, {0, 0, 1018, 736}), nullptr);
  const std::vector<Monitor> one = {{{0, 0, 800, 600}, std::nullopt}};
  EXPECT_EQ(monitorUnder(one, {900, 700, 1018, 736}), one.data());
}

}  // namespace
}  // namespace morvane::platform
