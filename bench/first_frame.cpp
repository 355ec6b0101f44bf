/*
 * Times a subject from just before its process starts until the screen shows one of the known
 * frames. A loop looks at the screen, then checks whether the child has ended, then the deadline.
 * Callers park the pointer first, over the same connection, and receive the running child, whose
 * lifetime is then theirs.
 */
#include "first_frame.h"

#include <chrono>
#include <map>
#include <stdexcept>
#include <thread>

#include "ms_since.h"
#include "screen_probe.h"

namespace morvane::bench {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr auto kFirstFrameTimeout = std::chrono::seconds(20);

}  // namespace

void parkPointer(testing::X11Display& probe) {
  const auto screen = probe.clientSize(probe.root());
  probe.movePointerTo(probe.root(), screen.width - 1, screen.height - 1);
}

FirstFrame startAndWaitForFirstFrame(const Subject& subject, const std::string& displayName,
                                     testing::X11Display& probe,
                                     const testing::FrameMatcher& matcher) {
  ScreenProbe screen(probe, matcher);
  FirstFrame started;
  auto environment = subject.environment;
  // Set last, so it overrides any DISPLAY the subject brings along.
  environment["DISPLAY"] = displayName;
  const auto start = SteadyClock::now();
  started.child =
      std::make_unique<testing::ChildProcess>(subject.executable, subject.args, environment);
  while (true) {
    // Looked at before the exit check, so a frame on screen counts even if the child has just
    // ended.
    if (const auto window = screen.windowShowingAFrame()) {
      started.ms = msSince(start);
      started.window = *window;
      return started;
    }
    if (const auto status = started.child->waitForExit(std::chrono::milliseconds(0))) {
      throw std::runtime_error(subject.name + " ended (" + status->describe() +
                               ") before showing a frame; its stderr:\n" +
                               started.child->capturedStderr());
    }
    if (SteadyClock::now() - start > kFirstFrameTimeout) {
      throw std::runtime_error(subject.name + " showed no frame within 20 s; its stderr:\n" +
                               started.child->capturedStderr());
    }
    // Adds about 1 ms at most to the measured time, without keeping a core busy.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace morvane::bench
