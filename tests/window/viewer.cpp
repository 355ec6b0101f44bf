/*
 * Starts the program on an X server of its own and lets a test read the window as frame numbers
 * and send it input. The constructors end in one that brings up the server, connects to it,
 * launches the program and finds its window by caption, so a constructed viewer has a window to
 * work on. The waiting methods build on one another: settledFrame and setPaceByPointer both watch
 * for changes through waitForFrameOtherThan.
 */
#include "viewer.h"

#include <gtest/gtest.h>

#include <thread>

namespace morvane::testing {

using namespace std::chrono_literals;

namespace {

// The first element is what gets executed: the launcher if there is one, otherwise the program
// itself. A launcher {"a", "b"} with argument "c" gives a, b, the program, c.
std::vector<std::string> commandLine(const std::vector<std::string>& launcher,
                                     const std::vector<std::string>& arguments) {
  std::vector<std::string> args(launcher.begin(), launcher.end());
  args.push_back(MORVANE_EXECUTABLE);
  args.insert(args.end(), arguments.begin(), arguments.end());
  return args;
}

}  // namespace

// Built on the first call and then shared by all viewers in the process.
const FrameMatcher& Viewer::frames() {
  static const FrameMatcher matcher(MORVANE_FRAMES_DIR);
  return matcher;
}

Viewer::Viewer(const std::vector<std::string>& launcher, const std::vector<std::string>& arguments)
    : Viewer(ViewerSetup{}, launcher, arguments) {}

Viewer::Viewer(const ViewerSetup& setup) : Viewer(setup, {}, {}) {}

Viewer::Viewer(const ViewerSetup& setup, const std::vector<std::string>& launcher,
               const std::vector<std::string>& arguments)
    : xvfb_(std::make_unique<XvfbServer>(setup.server)),
      display_(std::make_unique<X11Display>(xvfb_->display())) {
  // Only the program goes through the TCP display; display_ stays connected to xvfb_ directly.
  if (setup.overTcp) {
    tcp_ = std::make_unique<LoopbackTcpDisplay>(xvfb_->display());
  }
  const auto args = commandLine(launcher, arguments);
  program_ = std::make_unique<ChildProcess>(
      args.front(), std::vector<std::string>(args.begin() + 1, args.end()),
      std::map<std::string, std::string>{{"DISPLAY", tcp_ ? tcp_->display() : xvfb_->display()}});
  const auto found = display_->findWindowByTitle(kCaption, 20s);
  if (!found) {
    throw std::runtime_error("no window titled with the caption; the program said: " +
                             program_->capturedStderr());
  }
  window_ = *found;
}

// A poor match fails the test without stopping it, and the nearest index is still returned.
int Viewer::frameShown() {
  const FrameMatch match = frames().identify(display_->grabRgb(window_));
  EXPECT_LT(match.meanAbsoluteDifference, kExactMatch) << "the window shows no frame exactly";
  return match.index;
}

// A picture that matches no frame closely enough does not count as a change, so the wait goes on
// past it.
std::optional<int> Viewer::waitForFrameOtherThan(int frame, std::chrono::milliseconds timeout) {
  const auto match = waitForFrame(
      *display_, window_, frames(),
      [frame](const FrameMatch& m) {
        return m.meanAbsoluteDifference < kExactMatch && m.index != frame;
      },
      timeout);
  if (!match) {
    return std::nullopt;
  }
  return match->index;
}

// Each change restarts the quiet period: with frames 200 ms apart and a quiet of 300 ms, no wait
// runs out and the loop ends in the failure. The deadline is checked only between waits, so the
// last one may run past the 10 s.
int Viewer::settledFrame(std::chrono::milliseconds quiet) {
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

// A failed ASSERT leaves only this method; the calling test carries on unless it checks for the
// failure.
void Viewer::setPaceByPointer(int x, int y) {
  // Start-up sets the pace after its passes, overriding any earlier move, so
  // the move waits until the loop has replaced frame 0.
  ASSERT_TRUE(waitForFrameOtherThan(0, 10s).has_value()) << "the loop never started";
  display_->movePointerTo(window_, x, y);
  // The move is handled in the event pass that ends the current pause at the
  // latest, so by the second change of frame after it the new pace holds.
  const int first = frameShown();
  const auto second = waitForFrameOtherThan(first, 15s);
  ASSERT_TRUE(second.has_value()) << "the animation does not move";
  const auto third = waitForFrameOtherThan(*second, 15s);
  ASSERT_TRUE(third.has_value()) << "the animation does not move";
}

void Viewer::typeKey(KeySymbol keysym) {
  display_->typeKeysym(keysym);
}

std::optional<ExitStatus> Viewer::waitForExit(std::chrono::milliseconds timeout) {
  return program_->waitForExit(timeout);
}

}  // namespace morvane::testing
