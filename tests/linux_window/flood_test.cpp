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
#include <cstdlib>
#include <iostream>
#include <random>
#include <thread>

#include "support/animation_checks.h"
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

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// What one read of the window saw: the frame shown (-1 for a picture that is
// no frame) and how many pictures were put since the read before.
struct WindowRead {
  int frame;
  int picturesPut;
};

// The pictures put into the window, known from the server's report of each
// drawing there (a picture goes in one request, so one report). The server is
// held while the window is read, so the program can put nothing more before
// its picture is known, however slowly the test reads (as under the sanitizers),
// and every report of a picture put before the read has arrived by then.
class PicturesPut {
 public:
  PicturesPut(X11Display& display, WindowId window) : display_(display), window_(window) {
    int damageError = 0;
    if (!XDamageQueryExtension(display.native(), &damageEvent_, &damageError)) {
      throw std::runtime_error("the X server has no DAMAGE extension");
    }
    XDamageCreate(display.native(), window, XDamageReportRawRectangles);
    display.sync();
  }

  // Forgets the pictures reported so far.
  void forget() {
    display_.sync();
    while (XPending(display_.native()) > 0) {
      XEvent event;
      XNextEvent(display_.native(), &event);
    }
  }

  // The next `count` reads, each made once a picture has been put since the
  // last; fewer if no picture comes within `timeout`. A slow reader sees
  // several pictures put between two reads, and counts them.
  std::vector<WindowRead> next(std::size_t count, std::chrono::milliseconds timeout) {
    std::vector<WindowRead> reads;
    const auto deadline = Clock::now() + timeout;
    while (reads.size() < count && waitForReport(deadline)) {
      Display* x = display_.native();
      XGrabServer(x);
      display_.sync();
      int picturesPut = 1;
      while (takeReport()) {
        ++picturesPut;
      }
      const FrameMatch match = Viewer::frames().identify(display_.grabRgb(window_));
      XUngrabServer(x);
      XFlush(x);
      reads.push_back({match.meanAbsoluteDifference < kExactMatch ? match.index : -1, picturesPut});
    }
    return reads;
  }

  // The number of pictures put until the program has ended; endedAt() then
  // tells when its end was seen.
  int countUntilEnded(ChildProcess& program, std::chrono::milliseconds timeout) {
    int count = 0;
    const auto deadline = Clock::now() + timeout;
    while (!program.waitForExit(0ms) && Clock::now() < deadline) {
      count += waitForReport(Clock::now() + 1ms) ? 1 : 0;
    }
    endedAt_ = Clock::now();
    // Reports of pictures put just before the end may still be on their way.
    while (waitForReport(Clock::now() + 100ms)) {
      ++count;
    }
    return count;
  }
  Clock::time_point endedAt() const { return endedAt_; }

 private:
  // Takes the next report of a drawing; false if none comes by `deadline`.
  bool waitForReport(Clock::time_point deadline) {
    do {
      if (takeReport()) {
        return true;
      }
      pollfd connection{ConnectionNumber(display_.native()), POLLIN, 0};
      poll(&connection, 1, 1);
    } while (Clock::now() < deadline);
    return false;
  }

  // Takes a report of a drawing that has already arrived, if there is one.
  bool takeReport() {
    Display* x = display_.native();
    while (XPending(x) > 0) {
      XEvent event;
      XNextEvent(x, &event);
      if (event.type == damageEvent_ + XDamageNotify) {
        return true;
      }
    }
    return false;
  }

  X11Display& display_;
  WindowId window_;
  int damageEvent_ = 0;
  Clock::time_point endedAt_{};
};

// Whether the reads show a forward run: each picture put is the frame after
// the one before it.
bool runsForward(const std::vector<WindowRead>& reads) {
  for (std::size_t i = 1; i < reads.size(); ++i) {
    if (reads[i - 1].frame < 0 ||
        reads[i].frame != (reads[i - 1].frame + reads[i].picturesPut) % kFrames) {
      return false;
    }
  }
  return true;
}

// The frame of the first picture of the first read.
int firstPicture(const WindowRead& read) {
  return ((read.frame - (read.picturesPut - 1)) % kFrames + kFrames) % kFrames;
}

std::string listed(const std::vector<WindowRead>& reads) {
  std::string text;
  for (const WindowRead& read : reads) {
    text += (text.empty() ? "" : " ") + std::to_string(read.frame);
    if (read.picturesPut > 1) {
      text += " (after " + std::to_string(read.picturesPut) + " pictures)";
    }
  }
  return text;
}

enum class Moment { startUpPause, fastestPace };

class Flood : public ::testing::TestWithParam<Moment> {};

TEST_P(Flood, IsKeptUpWithInBoundedMemoryAndEscStillQuits) {
  // AddressSanitizer holds up to 256 MB of freed memory back from reuse, so a
  // program that frees and allocates each frame would seem to grow for ever.
  // Here the program's own memory is measured: no quarantine.
  const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
  setenv("ASAN_OPTIONS",
         (std::string(sanitizerOptions ? sanitizerOptions : "") + ":quarantine_size_mb=0").c_str(),
         1);
  const std::vector<BurstEvent> events = flood();
  Viewer viewer;
  const pid_t program = viewer.program().pid();
  SeenPause pause{};
  if (GetParam() == Moment::startUpPause) {
    pause = waitForAStartUpPauseToBegin(viewer);
    ASSERT_FALSE(HasFailure());
  } else {
    viewer.setPaceByPointer(0, 0);
  }
  PicturesPut picturesPut(viewer.display(), viewer.window());
  const long peakBeforeKib = peakResidentKib(program);

  const auto floodStart = Clock::now();
  viewer.display().sendAtOnce(viewer.window(), events);
  const double sendSeconds = secondsSince(floodStart);

  // The last key runs the animation forward, and the last move sets the fastest pace.
  const auto sent = Clock::now();
  if (GetParam() == Moment::startUpPause) {
    picturesPut.forget();
    ASSERT_EQ(viewer.frameShown(), pause.frame)
        << "the flood outlasted the start-up pause; sending took " << sendSeconds << " s";
    // Every event is handled in the pass that ends the pause: the forward run
    // puts the frame two ahead first. A pass that took only part of the flood
    // would have acted on another key.
    const std::vector<WindowRead> reads = picturesPut.next(6, 15s);
    ASSERT_FALSE(reads.empty()) << "no picture after the pause";
    EXPECT_GE(reads.front().frame, 0) << listed(reads);
    EXPECT_EQ(firstPicture(reads.front()), forward(pause.frame, 2)) << listed(reads);
    EXPECT_TRUE(runsForward(reads)) << listed(reads);
  } else {
    // Each pass took what had arrived; once the last has come, a forward run.
    picturesPut.forget();
    const std::vector<WindowRead> reads = picturesPut.next(30, 15s);
    ASSERT_EQ(reads.size(), 30u) << "the animation stopped: " << listed(reads);
    EXPECT_TRUE(runsForward(std::vector<WindowRead>(reads.end() - 10, reads.end())))
        << listed(reads);
  }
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

  // At the fastest pace a picture is put each pass; Esc ends the program in
  // the event pass after it arrives, so at most the picture of the pass it
  // arrived in is put after it.
  picturesPut.forget();
  const auto escape = Clock::now();
  viewer.typeKey(XK_Escape);
  picturesPut.forget();
  const int picturesAfterEscape = picturesPut.countUntilEnded(viewer.program(), 10s);
  const double escapeSeconds =
      std::chrono::duration<double>(picturesPut.endedAt() - escape).count();
  const auto status = viewer.waitForExit(0ms);
  ASSERT_TRUE(status.has_value()) << "Esc after the flood did not end the program";
  EXPECT_EQ(status->code, 0) << status->describe() << ": " << viewer.program().capturedStderr();
  EXPECT_LE(picturesAfterEscape, 1) << "the program went on for more than one pass after Esc";

  std::cout << "flood of " << kMoves << " moves and " << kKeys << " keys: sent in " << sendSeconds
            << " s, kept up with " << keptUpSeconds << " s later; peak memory " << peakBeforeKib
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
