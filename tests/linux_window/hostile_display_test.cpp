// The program on displays that are odd, that refuse it, or that go away under
// it: where shared memory cannot be used it still shows every frame exactly;
// otherwise it ends with one line and status 1, never hanging or spinning.
#include <gtest/gtest.h>

// Xlib after GoogleTest: its macros clash with GoogleTest's names.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <signal.h>

#include <filesystem>
#include <functional>
#include <set>

#include "program_under_test.h"
#include "viewer.h"

namespace morvane::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kFrames = 24;
// Ending takes a moment; a program still running after this hangs or spins.
constexpr auto kEndsWithin = 10s;

std::string quoted(const std::string& displayName) {
  return "\"" + displayName + "\"";
}

void expectEndsWithOneLine(ChildProcess& program, const std::string& line) {
  const auto status = program.waitForExit(kEndsWithin);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ(status->code, 1) << status->describe();
  EXPECT_EQ(program.capturedStderr(), line + "\n");
}

struct OddDisplay {
  const char* name;
  ViewerSetup setup;
};

class OnAnOddDisplay : public ::testing::TestWithParam<OddDisplay> {};

// The frame shown once the animation has stopped.
int stoppedFrame(Viewer& viewer) {
  std::optional<int> frame = viewer.waitForFrameOtherThan(-1, 5s);
  while (frame) {
    const auto changed = viewer.waitForFrameOtherThan(*frame, 250ms);
    if (!changed) {
      return *frame;
    }
    frame = changed;
  }
  ADD_FAILURE() << "the window shows no frame exactly";
  return -1;
}

// Stopped, then stepped through all 24 frames, each checked pixel for pixel.
TEST_P(OnAnOddDisplay, EveryFrameIsShownExactly) {
  Viewer viewer(GetParam().setup);
  viewer.setPaceByPointer(0, 0);
  viewer.typeKey(XK_space);
  int frame = stoppedFrame(viewer);
  ASSERT_GE(frame, 0);
  for (int i = 0; i < kFrames; ++i) {
    const int next = (frame + 1) % kFrames;
    viewer.typeKey(XK_period);
    ASSERT_EQ(viewer.waitForFrameOtherThan(frame, 5s), next) << "step from frame " << frame;
    EXPECT_EQ(viewer.settledFrame(), next);
    frame = next;
  }
  viewer.typeKey(XK_Escape);
  const auto status = viewer.waitForExit(kEndsWithin);
  ASSERT_TRUE(status.has_value()) << "Esc did not end it";
  EXPECT_EQ(status->code, 0) << status->describe() << ": " << viewer.program().capturedStderr();
}

// Without shared memory a picture crosses the connection in several requests.
// However a grab falls among them while the animation runs at its fastest,
// the window shows one whole frame, never the top of one over the rest of
// another.
TEST_P(OnAnOddDisplay, EveryGrabDuringAFastRunIsOneWholeFrame) {
  // Grabs for a while, and on until they have fallen on this many different
  // frames of the run: slow grabs (a loaded machine, the sanitizers) take
  // longer to get there.
  constexpr std::size_t kFramesToSee = 12;
  Viewer viewer(GetParam().setup);
  viewer.setPaceByPointer(0, 0);
  std::set<int> seen;
  int grabs = 0;
  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [start] { return std::chrono::steady_clock::now() - start; };
  while (elapsed() < 4s || (seen.size() < kFramesToSee && elapsed() < 30s)) {
    const auto match = Viewer::frames().identify(viewer.display().grabRgb(viewer.window()));
    ++grabs;
    ASSERT_LT(match.meanAbsoluteDifference, kExactMatch)
        << "grab " << grabs << " is no single frame; nearest is frame " << match.index;
    seen.insert(match.index);
  }
  EXPECT_GE(seen.size(), kFramesToSee) << "the run stalled: " << grabs << " grabs";
}

INSTANTIATE_TEST_SUITE_P(
    Displays, OnAnOddDisplay,
    ::testing::Values(OddDisplay{"WithoutSharedMemory", {.server = {.sharedMemory = false}}},
                      OddDisplay{"OverTcp", {.server = {}, .overTcp = true}}),
    [](const ::testing::TestParamInfo<OddDisplay>& param) { return param.param.name; });

// A display number with neither a local socket nor a TCP port in use.
int unusedDisplayNumber() {
  for (;;) {
    const int number = unusedLoopbackDisplayNumber();
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) {
      return number;
    }
  }
}

// No name here holds a host name other than 127.0.0.1: nothing may go out to the network.
TEST(RefusedDisplay, EndsWithOneLineNamingItAndStatusOne) {
  XvfbServer server;
  const std::string noServer = ":" + std::to_string(unusedDisplayNumber());
  const std::string noTcpServer = "127.0.0.1:" + std::to_string(unusedLoopbackDisplayNumber());
  const std::string badScreen = server.display() + ".7";
  const std::string longNumber = ":" + std::string(100'000, '9');
  const std::string longName(100'000, 'x');
  struct Case {
    const char* what;
    std::optional<std::string> display;  // nullopt: DISPLAY unset
    std::string line;
  };
  const auto cannotOpen = [](const std::string& shownAs) {
    return "morvane: cannot open display " + shownAs;
  };
  // With no Wayland compositor named either.
  const std::string notSet =
      "morvane: no window system: neither WAYLAND_DISPLAY nor DISPLAY is set";
  const Case cases[] = {
      {"no server", noServer, cannotOpen(quoted(noServer))},
      {"no server on TCP", noTcpServer, cannotOpen(quoted(noTcpServer))},
      {"a screen the server lacks", badScreen, cannotOpen(quoted(badScreen))},
      {"unset", std::nullopt, notSet},
      {"empty", "", notSet},
      {"no colon", "morvane", cannotOpen(quoted("morvane"))},
      {"not a number", ":x", cannotOpen(quoted(":x"))},
      {"control characters", ":\x1b[2J\a", cannotOpen(quoted(":\\x1B[2J\\x07"))},
      {"very long number", longNumber, cannotOpen(quoted(longNumber.substr(0, 80)) + "...")},
      {"very long name", longName, cannotOpen(quoted(longName.substr(0, 80)) + "...")},
      {"a space", " ", cannotOpen(quoted(" "))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<ChildProcess> program;
    if (c.display) {
      program = std::make_unique<ChildProcess>(
          programUnderTest(), std::vector<std::string>{},
          std::map<std::string, std::string>{{"DISPLAY", *c.display}});
    } else {
      program = std::make_unique<ChildProcess>(
          "env", std::vector<std::string>{"-u", "DISPLAY", programUnderTest()});
    }
    expectEndsWithOneLine(*program, c.line);
  }
}

enum class Moment { startUpPause, fastestPace };

// Frame 1 stays five seconds at start-up; the pointer at the top-left corner
// then gives a frame every display refresh.
void runUntil(Viewer& viewer, Moment moment) {
  if (moment == Moment::startUpPause) {
    ASSERT_EQ(viewer.waitForFrameOtherThan(0, 20s), 1) << "the loop did not start with frame 1";
  } else {
    viewer.setPaceByPointer(0, 0);
  }
}

std::string momentName(Moment moment) {
  return moment == Moment::startUpPause ? "InTheStartUpPause" : "AtTheFastestPace";
}

class LostServer : public ::testing::TestWithParam<std::tuple<int, Moment>> {};

TEST_P(LostServer, EndsTheProgramWithOneLineAndStatusOne) {
  const auto [signal, moment] = GetParam();
  Viewer viewer;
  runUntil(viewer, moment);
  const std::string displayName = viewer.server().display();
  viewer.disconnect();
  ASSERT_EQ(kill(viewer.server().pid(), signal), 0);
  expectEndsWithOneLine(viewer.program(),
                        "morvane: lost the connection to display " + quoted(displayName));
}

// SIGKILL in the start-up pause is among the tests of the pause.
INSTANTIATE_TEST_SUITE_P(Deaths, LostServer,
                         ::testing::Values(std::tuple{SIGKILL, Moment::fastestPace},
                                           std::tuple{SIGTERM, Moment::fastestPace},
                                           std::tuple{SIGTERM, Moment::startUpPause}),
                         [](const ::testing::TestParamInfo<std::tuple<int, Moment>>& param) {
                           return std::string(std::get<0>(param.param) == SIGKILL ? "Killed"
                                                                                  : "Terminated") +
                                  momentName(std::get<1>(param.param));
                         });

enum class Destroyer { xkill, otherClient };

class DestroyedWindow : public ::testing::TestWithParam<std::tuple<Destroyer, Moment>> {};

TEST_P(DestroyedWindow, EndsTheProgramWithOneLineAndStatusOne) {
  const auto [destroyer, moment] = GetParam();
  Viewer viewer;
  runUntil(viewer, moment);
  if (destroyer == Destroyer::xkill) {
    // xkill has the server close the connection of the window's client.
    ChildProcess xkill(
        "xkill", {"-display", viewer.server().display(), "-id", std::to_string(viewer.window())});
    const auto killed = xkill.waitForExit(kEndsWithin);
    ASSERT_TRUE(killed.has_value() && killed->code == 0) << xkill.capturedStderr();
    expectEndsWithOneLine(viewer.program(), "morvane: lost the connection to display " +
                                                quoted(viewer.server().display()));
    return;
  }
  XDestroyWindow(viewer.display().native(), viewer.window());
  viewer.display().sync();
  const auto status = viewer.waitForExit(kEndsWithin);
  ASSERT_TRUE(status.has_value()) << "still running without its window";
  EXPECT_EQ(status->code, 1) << status->describe();
  // Whichever it notices first: the window's destruction, or a drawing the server refused.
  const std::string message = viewer.program().capturedStderr();
  EXPECT_EQ(message.rfind("morvane: the window ", 0), 0u) << message;
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
  EXPECT_EQ(message.back(), '\n') << message;
}

INSTANTIATE_TEST_SUITE_P(
    Destroyers, DestroyedWindow,
    ::testing::Combine(::testing::Values(Destroyer::xkill, Destroyer::otherClient),
                       ::testing::Values(Moment::startUpPause, Moment::fastestPace)),
    [](const ::testing::TestParamInfo<std::tuple<Destroyer, Moment>>& param) {
      return std::string(std::get<0>(param.param) == Destroyer::xkill ? "Xkill" : "OtherClient") +
             momentName(std::get<1>(param.param));
    });

}  // namespace
}  // namespace morvane::testing
