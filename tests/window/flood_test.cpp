// A flood of input as fast as XTest sends it, 100,000 pointer moves and 10,000
// key presses, at the fastest pace and within the five-second start-up pause:
// the program keeps up, its memory stays bounded and does not grow after, and
// Esc still ends it. Memory is bounded, time only reported.
#include <gtest/gtest.h>

// Xlib after GoogleTest: its macros clash with GoogleTest's names.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>

#include <array>
#include <iostream>
#include <random>
#include <thread>

#include "support/proc_stats.h"
#include "viewer.h"

namespace morvane::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kMoves = 100'000;
constexpr int kKeys = 10'000;
constexpr int kMovesPerKey = kMoves / kKeys;
constexpr long kPeakGrowthBoundKib = 32 * 1024;
// Allocator and page noise; a flood kept in memory would be megabytes.
constexpr long kSteadyNoiseKib = 1024;
constexpr int kFrames = 24;

// Ten moves over the picture, its edges included, then a key; the last move
// goes to the top-left corner (the fastest pace) and the last key, after a
// "-", is "+" (a forward run). The flood is the same on every run.
std::vector<BurstEvent> flood() {
  constexpr std::array kKeysyms = {XK_plus,   XK_minus, XK_slash, XK_asterisk, XK_space,
                                   XK_period, XK_comma, XK_a,     XK_Z};
  std::mt19937 random(20261213);
  std::uniform_int_distribution<int> x(-1, 1018);
  std::uniform_int_distribution<int> y(-1, 768);
  std::uniform_int_distribution<std::size_t> key(0, kKeysyms.size() - 1);
  std::vector<BurstEvent> events;
  for (int k = 0; k < kKeys; ++k) {
    for (int m = 0; m < kMovesPerKey; ++m) {
      events.push_back(BurstEvent::moveTo(x(random), y(random)));
    }
    events.push_back(BurstEvent::key(kKeysyms[key(random)]));
  }
  events[events.size() - 2] = BurstEvent::moveTo(0, 0);
  events.back() = BurstEvent::key(XK_plus);
  events[events.size() - 2 - kMovesPerKey] = BurstEvent::key(XK_minus);
  return events;
}

int forwardDistance(int from, int to) {
  return (to - from + kFrames) % kFrames;
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Counts the pictures put into a window, from the server's reports of what
// was drawn there: a picture is put in one request, so one report each.
class PicturesPut {
 public:
  PicturesPut(X11Display& display, WindowId window) : display_(display) {
    int damageError = 0;
    if (!XDamageQueryExtension(display.native(), &damageEvent_, &damageError)) {
      throw std::runtime_error("the X server has no DAMAGE extension");
    }
    XDamageCreate(display.native(), window, XDamageReportRawRectangles);
    display.sync();
  }

  // Forgets what was reported up to now.
  void reset() {
    display_.sync();
    count(0ms);
    count_ = 0;
  }

  // Counts reports for a while.
  int countFor(std::chrono::milliseconds wait) {
    reset();
    count(wait);
    return count_;
  }

  // Counts reports until the program has ended and its last ones are in.
  int countUntilEnded(ChildProcess& program, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!program.waitForExit(0ms) && Clock::now() < deadline) {
      count(1ms);
    }
    endedAt_ = Clock::now();
    count(100ms);
    return count_;
  }
  Clock::time_point endedAt() const { return endedAt_; }

 private:
  void count(std::chrono::milliseconds wait) {
    Display* x = display_.native();
    const auto until = Clock::now() + wait;
    do {
      while (XPending(x) > 0) {
        XEvent event;
        XNextEvent(x, &event);
        count_ += event.type == damageEvent_ + XDamageNotify ? 1 : 0;
      }
      pollfd connection{ConnectionNumber(x), POLLIN, 0};
      poll(&connection, 1, 1);
    } while (Clock::now() < until);
  }

  X11Display& display_;
  int damageEvent_ = 0;
  int count_ = 0;
  Clock::time_point endedAt_{};
};

enum class Moment { startUpPause, fastestPace };

class Flood : public ::testing::TestWithParam<Moment> {};

TEST_P(Flood, IsKeptUpWithInBoundedMemoryAndEscStillQuits) {
  const std::vector<BurstEvent> events = flood();
  Viewer viewer;
  const pid_t program = viewer.program().pid();
  if (GetParam() == Moment::startUpPause) {
    ASSERT_EQ(viewer.waitForFrameOtherThan(0, 20s), 1) << "the loop did not start with frame 1";
  } else {
    viewer.setPaceByPointer(0, 0);
  }
  const long peakBeforeKib = peakResidentKib(program);

  const auto floodStart = Clock::now();
  viewer.display().sendAtOnce(viewer.window(), events);
  const double sendSeconds = secondsSince(floodStart);

  // The last key runs the animation forward, and the last move sets the fastest pace.
  const auto sent = Clock::now();
  int frame = viewer.frameShown();
  if (GetParam() == Moment::startUpPause) {
    // Every event is handled in the pass that ends the pause: from frame 1 the
    // forward run shows frame 3 next. A pass that took only part of the flood
    // would have acted on another key.
    ASSERT_EQ(frame, 1) << "the flood outlasted the start-up pause; sending took " << sendSeconds
                        << " s";
    ASSERT_EQ(viewer.waitForFrameOtherThan(1, 10s), 3);
    frame = 3;
  }
  int forwardChanges = 0;
  for (int seen = 0; seen < 12; ++seen) {
    const auto next = viewer.waitForFrameOtherThan(frame, 10s);
    ASSERT_TRUE(next.has_value()) << "the animation stopped";
    const int ahead = forwardDistance(frame, *next);
    forwardChanges += ahead > 0 && ahead <= 12 ? 1 : 0;
    frame = *next;
  }
  // The first change or two may still belong to a pass before the last key.
  EXPECT_GE(forwardChanges, 10) << "the flood's last key did not run the animation forward";
  const double keptUpSeconds = secondsSince(sent);

  // Once the run has shown every frame, the pictures built into the program
  // have all been read, and their pages count as resident.
  std::this_thread::sleep_for(1s);
  const long peakAfterKib = peakResidentKib(program);
  const long residentAfterKib = residentKib(program);
  std::this_thread::sleep_for(2s);  // about 120 frames at the fastest pace
  const long residentLaterKib = residentKib(program);
  EXPECT_LE(peakAfterKib - peakBeforeKib, kPeakGrowthBoundKib)
      << "peak memory " << peakBeforeKib << " KiB before the flood, " << peakAfterKib
      << " KiB after";
  EXPECT_LE(residentLaterKib, residentAfterKib + kSteadyNoiseKib) << "memory grows after the flood";

  // Running at the fastest pace, a picture each pass: Esc ends the program in
  // the event pass after it arrives, so at most the picture of the pass it
  // arrived in is put after it.
  PicturesPut picturesPut(viewer.display(), viewer.window());
  ASSERT_GT(picturesPut.countFor(250ms), 0) << "no picture reported while the animation runs";
  const auto escape = Clock::now();
  viewer.typeKey(XK_Escape);
  picturesPut.reset();
  const int picturesAfterEscape = picturesPut.countUntilEnded(viewer.program(), 10s);
  const auto status = viewer.waitForExit(0ms);
  const double escapeSeconds =
      std::chrono::duration<double>(picturesPut.endedAt() - escape).count();
  ASSERT_TRUE(status.has_value()) << "Esc after the flood did not end the program";
  EXPECT_EQ(status->code, 0) << status->describe() << ": " << viewer.program().capturedStderr();
  EXPECT_LE(picturesAfterEscape, 1) << "the program went on for more than one pass after Esc";

  std::cout << "flood of " << kMoves << " moves and " << kKeys << " keys: sent in " << sendSeconds
            << " s, forward run seen " << keptUpSeconds << " s later; peak memory " << peakBeforeKib
            << " -> " << peakAfterKib << " KiB, resident " << residentAfterKib << " then "
            << residentLaterKib << " KiB; Esc ended it in " << escapeSeconds << " s, "
            << picturesAfterEscape << " picture(s) put after it\n";
}

INSTANTIATE_TEST_SUITE_P(Moments, Flood,
                         ::testing::Values(Moment::startUpPause, Moment::fastestPace),
                         [](const ::testing::TestParamInfo<Moment>& param) {
                           return param.param == Moment::startUpPause ? "InTheStartUpPause"
                                                                      : "AtTheFastestPace";
                         });

}  // namespace
}  // namespace morvane::testing
