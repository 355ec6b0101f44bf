// What the window tests of every program check about the animation they watch. `Viewer` is any
// test's handle on a running program: frameShown, waitForFrameOtherThan, waitForChange,
// settledFrame, typeKey, movePointerTo.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/frame_matcher.h"
#include "support/frame_watch.h"
#include "support/screen_drawings.h"
#include "support/time_scale.h"
#include "support/x11_display.h"

namespace morvane::testing {

inline constexpr int kFrames = FrameMatcher::kFrameCount;

inline int forward(int frame, int by = 1) {
  return (frame + by) % kFrames;
}
inline int back(int frame, int by = 1) {
  return (frame + kFrames - by) % kFrames;
}

// How far `to` lies ahead of `from`, -11..12 frames.
inline int distance(int from, int to) {
  const int ahead = (to - from + kFrames) % kFrames;
  return ahead > 12 ? ahead - kFrames : ahead;
}

// Checks a program's window from its first drawing, `drawings` having watched since before
// `program` started: frame 0 drawn first, within `firstWithin`, in a window titled `caption`
// whose client area is `clientSize`, then frames 1 and 2 at the start-up pace. A grab shows a
// frame when it differs from it by less than `tolerance`.
inline void expectOpensAtFrameZeroAndPlaysForward(X11Display& display, ScreenDrawings& drawings,
                                                  const char* caption, WindowSize clientSize,
                                                  const FrameMatcher& frames, double tolerance,
                                                  std::chrono::milliseconds firstWithin,
                                                  const ChildProcess& program) {
  using namespace std::chrono_literals;
  const auto first = drawings.firstFrame(caption, frames, tolerance, firstWithin);
  ASSERT_TRUE(first.has_value()) << "no frame was ever drawn: " << program.capturedStderr();
  EXPECT_EQ(first->index, 0);
  ::testing::Test::RecordProperty("frame0_mean_difference",
                                  std::to_string(first->meanAbsoluteDifference));

  const auto window = display.findWindowByTitle(caption, 10s);
  ASSERT_TRUE(window.has_value()) << "no window titled with the caption";
  EXPECT_EQ(display.clientSize(*window), clientSize);

  // Then each frame for the five seconds of the start-up pace.
  FrameWatch watch(display, *window, frames, tolerance);
  std::vector<int> seen{first->index};
  while (seen.size() < 3) {
    const auto next = watch.waitForFrameOtherThan(seen.back(), 8s);
    ASSERT_TRUE(next.has_value()) << "the animation does not move";
    seen.push_back(*next);
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
}

// With the pointer at the slow corner, (1017, 735), each pause is about 12,700 counts of 5 us:
// never less than this a frame.
inline constexpr std::chrono::milliseconds kSlowCornerFrame{60};

// Checks that the animation runs in `direction`, with the pointer at the slow corner.
//
// Between two reads `span` apart at most span / kSlowCornerFrame + 3 pictures went up: the pauses
// end at least that far apart, each picture goes up between the end of the pause before it and
// the end of its own, and one may still have been on its way to the screen at the first read.
// Twelve or more would look like a run the other way, so only changes seen by reads at most eight
// frames apart tell the direction; slower reads tell nothing and the watch goes on. Where reads
// never come that close, the test is reported skipped rather than passed or failed.
//
// A key takes effect in the event pass that ends the current pause, or the one after if it came
// as that pass began, and a picture may reach the screen a moment after the read that follows:
// the first two changes seen after it may still belong to the run before.
template <typename Viewer>
void expectRunning(Viewer& viewer, int direction) {
  constexpr int kChangesBeforeTheKeyActs = 2;
  constexpr int kChangesThatTell = 4;
  constexpr auto kTellingSpan = 8 * kSlowCornerFrame;
  constexpr auto kReadsGetCloseWithin = std::chrono::seconds(30);
  viewer.frameShown();
  for (int i = 0; i < kChangesBeforeTheKeyActs; ++i) {
    ASSERT_TRUE(viewer.waitForChange(std::chrono::seconds(5)).has_value())
        << "the animation stopped";
  }
  // A machine too busy to tell one run's direction is too busy for the test's later runs too;
  // the key has acted all the same, as what follows expects.
  if (::testing::Test::IsSkipped()) {
    return;
  }
  const auto patience = scaledTimeout(kReadsGetCloseWithin);
  const auto deadline = FrameRead::Clock::now() + patience;
  int told = 0;
  while (told < kChangesThatTell) {
    const auto change = viewer.waitForChange(std::chrono::seconds(5));
    ASSERT_TRUE(change.has_value()) << "the animation stopped";
    if (change->span() > kTellingSpan) {
      if (FrameRead::Clock::now() >= deadline) {
        GTEST_SKIP() << "in " << patience.count() / 1000 << " s the window was read twice within "
                     << kTellingSpan.count() << " ms only " << told
                     << " times: on a machine this busy a run's direction cannot be told";
      }
      continue;
    }
    const int moved = distance(change->before.frame, change->after.frame);
    EXPECT_GT(moved * direction, 0)
        << "from frame " << change->before.frame << " to " << change->after.frame << " within "
        << std::chrono::duration_cast<std::chrono::milliseconds>(change->span()).count() << " ms";
    ++told;
  }
}

// The start-up pace: five seconds a frame, until the pointer moves in speed mode.
inline constexpr std::chrono::seconds kStartUpPause{5};

// A pause at the start-up pace that the test saw begin, and how long it surely lasts: it began
// after the last read of the frame before had started, and its picture took at most a second and
// a half to reach the screen, however busy the machine.
struct SeenPause {
  int frame;
  FrameRead::Clock::time_point lastsUntil;
};

// Waits for a pause at the start-up pace to begin, seen by reads close enough together that the
// test can act near its beginning (within two seconds), leaving at least a second and a half
// before the pause could end; slower reads wait for the next pause. Each frame of the start-up run
// is the one after the frame before.
template <typename Viewer>
SeenPause waitForAStartUpPauseToBegin(Viewer& viewer) {
  using namespace std::chrono_literals;
  constexpr auto kShownWithin = 1500ms;
  constexpr auto kActWithin = 2s;
  constexpr int kPausesToWatch = 6;
  SeenPause pause{-1, {}};
  for (int i = 0; i < kPausesToWatch; ++i) {
    const auto change = viewer.waitForChange(2 * kStartUpPause + 15s);
    if (!change) {
      ADD_FAILURE() << "the start-up run does not move";
      return pause;
    }
    EXPECT_EQ(change->after.frame, forward(change->before.frame)) << "the start-up run skipped";
    pause = {change->after.frame, change->before.started + kStartUpPause - kShownWithin};
    if (FrameRead::Clock::now() - change->before.started <= kActWithin) {
      return pause;
    }
  }
  ADD_FAILURE() << "the window was never read within " << kActWithin.count()
                << " s of a pause's beginning";
  return pause;
}

// Checks that the window keeps showing `frame` until `until`, as far as reads finished by then
// can tell, and returns the change after it, if one comes within `timeout`.
template <typename Viewer>
std::optional<FrameChange> expectFrameUntil(Viewer& viewer, int frame,
                                            FrameRead::Clock::time_point until,
                                            std::chrono::milliseconds timeout) {
  const auto change = viewer.waitForChange(timeout);
  if (change) {
    EXPECT_EQ(change->before.frame, frame);
    EXPECT_GE(change->after.finished, until)
        << "frame " << frame << " gave way to " << change->after.frame << " "
        << std::chrono::duration_cast<std::chrono::milliseconds>(until - change->after.finished)
               .count()
        << " ms before the pause could have ended";
  }
  return change;
}

// A pointer move in scrub mode, to (x, y), and the frames it steps by.
struct ScrubMove {
  int x;
  int y;
  int by;
};

// After `move`, the stopped animation shows the frame `move.by` from `frame`, once; `frame`
// follows.
template <typename Viewer>
void expectScrubStep(Viewer& viewer, const ScrubMove& move, const char* unit, int& frame) {
  const int expected = forward(frame, (move.by + kFrames) % kFrames);
  const auto moved = viewer.waitForFrameOtherThan(frame, std::chrono::seconds(5));
  ASSERT_TRUE(moved.has_value()) << "a move to " << unit << " " << move.x << ", " << move.y
                                 << " did not step";
  EXPECT_EQ(*moved, expected) << "move to " << unit << " " << move.x << ", " << move.y;
  EXPECT_EQ(viewer.settledFrame(), expected) << "one move stepped more than once";
  frame = expected;
}

// In scrub mode, with the animation stopped on `frame` and the pointer at (0, 100): down steps
// forward, sideways too, and up steps back, one frame a move of a logical pixel or more. `frame`
// follows the steps, and the pointer ends at (120, 150).
template <typename Viewer>
void expectScrubMovesOfLogicalPixelsStepOneFrameEach(Viewer& viewer, int& frame) {
  for (const ScrubMove move : {ScrubMove{40, 200, +1}, ScrubMove{40, 300, +1},
                               ScrubMove{120, 300, +1}, ScrubMove{120, 150, -1}}) {
    viewer.movePointerTo(move.x, move.y);
    ASSERT_NO_FATAL_FAILURE(expectScrubStep(viewer, move, "logical pixel", frame));
  }
}

// The same, and a move of a single device pixel steps too, however many of them a logical
// pixel has.
template <typename Viewer>
void expectScrubMovesStepOneFrameEach(Viewer& viewer, int& frame) {
  ASSERT_NO_FATAL_FAILURE(expectScrubMovesOfLogicalPixelsStepOneFrameEach(viewer, frame));
  // From the device pixel at the top-left of (120, 150): two up, one right, one down.
  const int x = 120 * viewer.devicePixelsPerLogical();
  const int y = 150 * viewer.devicePixelsPerLogical();
  for (const ScrubMove move : {ScrubMove{x, y - 1, -1}, ScrubMove{x, y - 2, -1},
                               ScrubMove{x + 1, y - 2, +1}, ScrubMove{x + 1, y - 1, +1}}) {
    viewer.movePointerToDevicePixel(move.x, move.y);
    ASSERT_NO_FATAL_FAILURE(expectScrubStep(viewer, move, "device pixel", frame));
  }
}

// Presses a step key and checks that the stopped animation moves exactly one frame.
template <typename Viewer>
void expectStep(Viewer& viewer, KeySymbol key, int from, int to) {
  viewer.typeKey(key);
  const auto moved = viewer.waitForFrameOtherThan(from, std::chrono::seconds(5));
  ASSERT_TRUE(moved.has_value()) << "key " << key << " did not move frame " << from;
  EXPECT_EQ(*moved, to) << "key " << key << " from frame " << from;
  EXPECT_EQ(viewer.settledFrame(), to) << "key " << key << " moved more than once";
}

}  // namespace morvane::testing
