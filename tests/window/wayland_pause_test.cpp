// Through the pause after each frame the Wayland window keeps serving the compositor, while
// input waits for the event pass that ends the pause. These tests act during the five-second
// pause that follows frame 1 at start-up, as pause_test.cpp does on X11.
#include <gtest/gtest.h>

// Xlib's keysyms after GoogleTest: its macros clash with GoogleTest's names.
#include <X11/keysym.h>
#include <signal.h>

#include "wayland_viewer.h"

namespace morvane::testing {
namespace {

using namespace std::chrono_literals;

constexpr auto kStartUpPause = 5s;
constexpr auto kWellWithinThePause = kStartUpPause / 2;

class WaylandStartUpPause : public ::testing::Test {
 protected:
  explicit WaylandStartUpPause(bool throughPingProxy = false)
      : throughPingProxy_(throughPingProxy) {}

  void SetUp() override {
    try {
      viewer_ = std::make_unique<WaylandViewer>(throughPingProxy_);
    } catch (const SwayStartError& error) {
      GTEST_SKIP() << "no Wayland compositor to test with: " << error.what();
    }
    // Frame 0 stays up one display refresh; frame 1 then stays five seconds.
    const auto first = viewer_->waitForFrameOtherThan(0, 20s);
    ASSERT_EQ(first, 1) << "the loop did not start with frame 1";
  }

  bool throughPingProxy_;
  std::unique_ptr<WaylandViewer> viewer_;
};

// sway pings a client only when it makes a toplevel; this ping comes from a go-between.
class WaylandStartUpPauseWithPings : public WaylandStartUpPause {
 protected:
  WaylandStartUpPauseWithPings() : WaylandStartUpPause(true) {}
};

TEST_F(WaylandStartUpPauseWithPings, APingIsAnsweredAtOnce) {
  constexpr std::uint32_t kSerial = 0x7E57;
  ASSERT_TRUE(viewer_->pingProxy().ping(kSerial)) << "the program bound no xdg_wm_base";
  EXPECT_TRUE(viewer_->pingProxy().waitForPong(kSerial, kWellWithinThePause))
      << "no answer to the ping";
  EXPECT_EQ(viewer_->frameShown(), 1) << "the pause ended before the ping was answered";
}

TEST_F(WaylandStartUpPause, FrameOneStaysUpForThePause) {
  EXPECT_FALSE(viewer_->waitForFrameOtherThan(1, kWellWithinThePause).has_value())
      << "frame 1 did not stay up for the start-up pause";
  const auto next = viewer_->waitForFrameOtherThan(1, 2 * kStartUpPause);
  ASSERT_TRUE(next.has_value()) << "the animation stopped after frame 1";
  EXPECT_EQ(*next, 2);
}

TEST_F(WaylandStartUpPause, TheCloseButtonEndsTheProgramAtOnce) {
  viewer_->pressCloseButton();
  const auto status = viewer_->waitForExit(kWellWithinThePause);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ(status->code, 0) << status->describe();
  EXPECT_EQ(viewer_->program().capturedStderr(), "");
}

TEST_F(WaylandStartUpPause, ALostCompositorEndsTheProgramAtOnceWithOneLine) {
  ASSERT_EQ(kill(viewer_->session().pid(), SIGKILL), 0);
  const auto status = viewer_->waitForExit(1s);
  ASSERT_TRUE(status.has_value()) << "still running without its compositor";
  EXPECT_EQ(status->code, 1) << status->describe();
  const auto environment = viewer_->session().clientEnvironment();
  EXPECT_EQ(viewer_->program().capturedStderr(),
            "morvane: lost the connection to the compositor \"" +
                environment.at("WAYLAND_DISPLAY") + "\"\n");
}

TEST_F(WaylandStartUpPause, AKeyPressedDuringThePauseActsWhenItEnds) {
  // "-" during the start-up run at frame 1: one step back and a backward run, so 23.
  viewer_->typeKey(XK_minus);
  EXPECT_FALSE(viewer_->waitForFrameOtherThan(1, 300ms).has_value())
      << "the key cut the pause short";
  const auto next = viewer_->waitForFrameOtherThan(1, 2 * kStartUpPause);
  ASSERT_TRUE(next.has_value()) << "the animation stopped";
  EXPECT_EQ(*next, 23);
}

}  // namespace
}  // namespace morvane::testing
