#include "wine_viewer.h"

#include <gtest/gtest.h>

namespace morvane::testing {

using namespace std::chrono_literals;

std::map<std::string, std::string> wineEnvironment(const std::string& display) {
  return {{"DISPLAY", display},
          {"WINEPREFIX", MORVANE_WINE_PREFIX},
          {"WINEDEBUG", "-all"},
          {"WINEDLLOVERRIDES", "mscoree,mshtml="}};
}

std::unique_ptr<ChildProcess> startUnderWine(const std::string& display) {
  return std::make_unique<ChildProcess>(MORVANE_WINE64, std::vector<std::string>{MORVANE_PROGRAM},
                                        wineEnvironment(display));
}

const FrameMatcher& WineViewer::frames() {
  static const FrameMatcher matcher(MORVANE_FRAMES_DIR);
  return matcher;
}

WineViewer::WineViewer()
    : xvfb_(std::make_unique<XvfbServer>()),
      display_(std::make_unique<X11Display>(xvfb_->display())),
      program_(startUnderWine(xvfb_->display())) {
  // Wine starts its own services the first time, which takes a few seconds.
  const auto found = display_->findWindowByTitle(kCaption, 60s);
  if (!found) {
    throw std::runtime_error("no window titled with the caption; Wine said: " +
                             program_->capturedStderr());
  }
  window_ = *found;
}

int WineViewer::frameShown() {
  const FrameMatch match = frames().identify(display_->grabRgb(window_));
  EXPECT_LT(match.meanAbsoluteDifference, kSameFrame) << "the window shows no frame";
  return match.index;
}

std::optional<int> WineViewer::waitForFrameOtherThan(int frame, std::chrono::milliseconds timeout) {
  const auto match = waitForFrame(
      *display_, window_, frames(),
      [frame](const FrameMatch& m) {
        return m.meanAbsoluteDifference < kSameFrame && m.index != frame;
      },
      timeout);
  if (!match) {
    return std::nullopt;
  }
  return match->index;
}

int WineViewer::settledFrame(std::chrono::milliseconds quiet) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  int frame = frameShown();
  while (std::chrono::steady_clock::now() < deadline) {
    const auto changed = waitForFrameOtherThan(frame, quiet);
    if (!changed) {
      return frame;
    }
    frame = *changed;
  }
  ADD_FAILURE() << "the animation does not stay on one frame";
  return frame;
}

void WineViewer::setPaceByPointer(int x, int y) {
  // Start-up sets the pace after its passes, overriding any earlier move, so the move waits
  // until the loop has replaced frame 0.
  ASSERT_TRUE(waitForFrameOtherThan(0, 10s).has_value()) << "the loop never started";
  display_->movePointerTo(window_, x, y);
  // The move is handled in the event pass that ends the current pause at the latest, so by the
  // second change of frame after it the new pace holds.
  const int first = frameShown();
  const auto second = waitForFrameOtherThan(first, 15s);
  ASSERT_TRUE(second.has_value()) << "the animation does not move";
  const auto third = waitForFrameOtherThan(*second, 15s);
  ASSERT_TRUE(third.has_value()) << "the animation does not move";
}

}  // namespace morvane::testing
