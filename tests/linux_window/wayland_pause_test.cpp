// Through the pause after each frame the Wayland window keeps serving the compositor, while
// input waits for the event pass that ends the pause. These tests act at the beginning of a
// five-second pause of the start-up run that they saw begin, as pause_test.cpp does on X11.
#include <gtest/gtest.h>

// Xlib's keysyms after GoogleTest: its macros clash with GoogleTest's names.
#include <X11/keysym.h>
#include <signal.h>

#include "support/animation_checks.h"
#include "wayland_viewer.h"

namespace morvane::testing {
namespace {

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
    pause_ = waitForAStartUpPauseToBegin(*viewer_);
    ASSERT_FALSE(HasFailure());
  }

  std::chrono::milliseconds leftOfThePause() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(pause_.lastsUntil -
                                                                 std::chrono::steady_clock::now());
  }

  bool throughPingProxy_;
  std::unique_ptr<WaylandViewer> viewer_;
  SeenPause pause_{};
};

// sway pings a client only when it makes a toplevel; this ping comes from a go-between.
class WaylandStartUpPauseWithPings : public WaylandStartUpPause {
 protected:
  WaylandStartUpPauseWithPings() : WaylandStartUpPause(true) {}
};

TEST_F(WaylandStartUpPauseWithPings, APingIsAnsweredAtOnce) {
  constexpr std::uint32_t kSerial = 0x7E57;
  ASSERT_TRUE(viewer_->pingProxy().ping(kSerial)) << "the program bound no xdg_wm_base";
  EXPECT_TRUE(viewer_->pingProxy().waitForPong(kSerial, leftOfThePause()))
      << "no answer to the ping before the pause could have ended";
}

// From the last read of the frame before to the first read of the frame after, as long as the
// pause at least, and seen to end within two.
TEST_F(WaylandStartUpPause, AFrameStaysUpForTheWholePause) {
  const auto next = expectFrameUntil(*viewer_, pause_.frame, pause_.lastsUntil, 2 * kStartUpPause);
  ASSERT_TRUE(next.has_value()) << "the animation stopped after frame " << pause_.frame;
  EXPECT_EQ(next->after.frame, forward(pause_.frame));
}

TEST_F(WaylandStartUpPause, TheCloseButtonEndsTheProgramAtOnce) {
  viewer_->pressCloseButton();
  const auto status = viewer_->waitForExit(leftOfThePause());
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ(status->code, 0) << status->describe();
  EXPECT_EQ(viewer_->program().capturedStderr(), "");
}

TEST_F(WaylandStartUpPause, ALostCompositorEndsTheProgramAtOnceWithOneLine) {
  ASSERT_EQ(kill(viewer_->session().pid(), SIGKILL), 0);
  const auto status = viewer_->waitForExit(leftOfThePause());
  ASSERT_TRUE(status.has_value()) << "still running without its compositor";
  EXPECT_EQ(status->code, 1) << status->describe();
  const auto environment = viewer_->session().clientEnvironment();
  EXPECT_EQ(viewer_->program().capturedStderr(),
            "morvane: lost the connection to the compositor \"" +
                environment.at("WAYLAND_DISPLAY") + "\"\n");
}

TEST_F(WaylandStartUpPause, AKeyPressedDuringThePauseActsWhenItEnds) {
  // "-" during the start-up run: one step back and a backward run, so two frames back.
  viewer_->typeKey(XK_minus);
  const auto next = expectFrameUntil(*viewer_, pause_.frame, pause_.lastsUntil, 2 * kStartUpPause);
  ASSERT_TRUE(next.has_value()) << "the animation stopped";
  EXPECT_EQ(next->after.frame, back(pause_.frame, 2));
}

}  // namespace
}  // namespace morvane::testing
