#include <gtest/gtest.h>

// Xlib after GoogleTest: its macros clash with GoogleTest's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "program_under_test.h"
#include "support/animation_checks.h"
#include "support/frame_watch.h"
#include "support/screen_drawings.h"
#include "window_systems.h"

namespace morvane::testing {
namespace {

using namespace std::chrono_literals;

TEST(Window, OpensWithTheCaptionAndPlaysFromFrameZeroForward) {
  XvfbServer xvfb;
  X11Display display(xvfb.display());
  ScreenDrawings drawings(display);
  // Decoded before the program starts: reading its first drawings cannot wait for it.
  const FrameMatcher& frames = Viewer::frames();
  ChildProcess program(programUnderTest(), {}, {{"DISPLAY", xvfb.display()}});

  expectOpensAtFrameZeroAndPlaysForward(display, drawings, kCaption, kClientSize, frames,
                                        kExactMatch, 20s, program);
}

// What window managers, task bars and launchers read: the desktop entry's
// StartupWMClass is "Morvane", and the fixed size, close button and pings
// depend on the rest.
TEST(Window, DescribesItselfToTheWindowManager) {
  Viewer viewer;
  Display* x = viewer.display().native();
  const Window window = viewer.window();

  XClassHint klass{};
  ASSERT_NE(XGetClassHint(x, window, &klass), 0) << "no WM_CLASS";
  EXPECT_STREQ(klass.res_name, "morvane");
  EXPECT_STREQ(klass.res_class, "Morvane");
  XFree(klass.res_name);
  XFree(klass.res_class);

  XSizeHints size{};
  long supplied = 0;
  ASSERT_NE(XGetWMNormalHints(x, window, &size, &supplied), 0) << "no WM_NORMAL_HINTS";
  EXPECT_TRUE((size.flags & PMinSize) && (size.flags & PMaxSize));
  EXPECT_EQ((std::vector<int>{size.min_width, size.min_height, size.max_width, size.max_height}),
            (std::vector<int>{1018, 736, 1018, 736}));

  Atom* protocols = nullptr;
  int count = 0;
  ASSERT_NE(XGetWMProtocols(x, window, &protocols, &count), 0) << "no WM_PROTOCOLS";
  const std::vector<Atom> listed(protocols, protocols + count);
  XFree(protocols);
  for (const char* name : {"WM_DELETE_WINDOW", "_NET_WM_PING"}) {
    EXPECT_NE(std::ranges::find(listed, XInternAtom(x, name, False)), listed.end()) << name;
  }

  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(x, window, XInternAtom(x, "_NET_WM_PID", False), 0, 1, False,
                               XA_CARDINAL, &type, &format, &items, &after, &data),
            Success);
  ASSERT_EQ(items, 1u) << "no _NET_WM_PID";
  EXPECT_EQ(*reinterpret_cast<long*>(data), viewer.program().pid());
  XFree(data);
}

template <typename ViewerType>
using Window = OnEachWindowSystem<ViewerType>;
TYPED_TEST_SUITE(Window, WindowSystems, WindowSystemName);

TYPED_TEST(Window, KeysRunStopAndStepTheAnimation) {
  auto& viewer = this->viewer();
  viewer.setPaceByPointer(0, 0);

  viewer.typeKey(XK_space);  // stops the start-up run
  int frame = viewer.settledFrame();

  // Each step key moves one frame, forward across 23 -> 0 and back across 0 -> 23.
  for (const KeySymbol key : {XK_period, XK_asterisk, XK_space}) {
    expectStep(viewer, key, frame, forward(frame));
    frame = forward(frame);
  }
  while (frame != 1) {
    expectStep(viewer, XK_period, frame, forward(frame));
    frame = forward(frame);
  }
  for (int i = 0; i < 3; ++i) {
    expectStep(viewer, XK_slash, frame, back(frame));
    frame = back(frame);
  }

  // Slow enough to tell the direction of a run, and a stop from a step.
  viewer.movePointerTo(1017, 735);
  viewer.typeKey(XK_plus);
  expectRunning(viewer, +1);
  viewer.typeKey(XK_slash);  // a stop during a commanded run keeps the frame reached
  const int reachedForward = viewer.frameShown();
  const int stoppedForward = viewer.settledFrame();
  EXPECT_TRUE(stoppedForward == reachedForward || stoppedForward == forward(reachedForward))
      << "reached " << reachedForward << ", stopped on " << stoppedForward;

  viewer.typeKey(XK_minus);
  expectRunning(viewer, -1);
  viewer.typeKey(XK_period);
  const int reachedBackward = viewer.frameShown();
  const int stoppedBackward = viewer.settledFrame();
  EXPECT_TRUE(stoppedBackward == reachedBackward || stoppedBackward == back(reachedBackward))
      << "reached " << reachedBackward << ", stopped on " << stoppedBackward;

  viewer.typeKey(XK_comma);
  expectRunning(viewer, +1);
  viewer.typeKey(XK_A);  // changes nothing
  expectRunning(viewer, +1);
  viewer.typeKey(XK_Left);  // types no character
  expectRunning(viewer, +1);
}

TYPED_TEST(Window, KeypadKeysActLikeTheirCharacters) {
  auto& viewer = this->viewer();
  viewer.setPaceByPointer(1017, 735);

  viewer.typeKey(XK_KP_Subtract);
  expectRunning(viewer, -1);
  viewer.typeKey(XK_KP_Add);
  expectRunning(viewer, +1);
  viewer.typeKey(XK_KP_Multiply);
  const int frame = viewer.settledFrame();
  expectStep(viewer, XK_KP_Divide, frame, back(frame));
  expectStep(viewer, XK_KP_Decimal, back(frame), frame);
}

// The click at the picture's bottom-right corner pixel switches to scrubbing, where moves step;
// a second click resumes the run at the pace the pointer sets.
template <typename ViewerType>
void expectClickScrubsAndASecondClickResumesTheRun(ViewerType& viewer) {
  viewer.setPaceByPointer(1017, 735);
  viewer.typeKey(XK_plus);
  expectRunning(viewer, +1);

  viewer.click();                // scrub mode; the forward run is saved
  viewer.movePointerTo(0, 100);  // stops the run where it is
  int frame = viewer.settledFrame();

  ASSERT_NO_FATAL_FAILURE(expectScrubMovesStepOneFrameEach(viewer, frame));

  viewer.click();  // speed mode, the forward run again
  // At the scrub pace, which the click keeps, until a move sets the slow pace again.
  viewer.movePointerTo(1017, 735);
  expectRunning(viewer, +1);
}

TYPED_TEST(Window, ClickScrubsWithThePointerAndASecondClickResumesTheRun) {
  expectClickScrubsAndASecondClickResumesTheRun(this->viewer());
}

// At 200 % the window is the size of everything else on the screen: twice the pixels, showing
// the double-size frames pixel for pixel, with the pointer where the picture's logical pixels
// are. Every read shows a frame: pixel for pixel, or during a run faster than a picture every
// 100 ms, soft (the frame itself scaled up); a picture that stays is shown sharp.
template <typename ViewerType>
using WindowAtTwiceTheDensity = OnEachWindowSystem<ViewerType>;
TYPED_TEST_SUITE(WindowAtTwiceTheDensity, WindowSystemsAtTwiceTheDensity, WindowSystemName);

TYPED_TEST(WindowAtTwiceTheDensity, IsTwiceTheSizeSharpAndTakesThePointerWhereItIsOnThePicture) {
  auto& viewer = this->viewer();
  EXPECT_EQ(viewer.deviceSize(), (WindowSize{2036, 1472}));
  // At the start-up pace each picture stays five seconds: each is sharp from the first.
  ASSERT_TRUE(viewer.waitForFrameOtherThan(-1, 20s).has_value()) << "no frame shown";
  EXPECT_TRUE(viewer.lastReadSharp()) << "a picture at the start-up pace is soft";
  expectClickScrubsAndASecondClickResumesTheRun(viewer);

  // A stop after a run at the fastest pace: the picture it stops on becomes sharp.
  viewer.movePointerTo(0, 0);
  for (int change = 0; change < 2; ++change) {
    ASSERT_TRUE(viewer.waitForChange(10s).has_value()) << "the animation does not move";
  }
  viewer.typeKey(XK_space);
  viewer.settledFrame();
  EXPECT_TRUE(viewer.waitForSharp(10s)) << "the picture a stop shows stays soft";
}

// Handled in the event pass that ends the start-up pause of five seconds at the latest.
template <typename ViewerType>
void expectEndsWithStatusZero(ViewerType& viewer) {
  const auto status = viewer.waitForExit(15s);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ(status->code, 0) << status->describe() << ": " << viewer.program().capturedStderr();
  EXPECT_EQ(viewer.program().capturedStderr(), "");
}

TYPED_TEST(Window, EscapeEndsTheProgram) {
  this->viewer().typeKey(XK_Escape);
  expectEndsWithStatusZero(this->viewer());
}

TYPED_TEST(Window, TheCloseButtonEndsTheProgram) {
  this->viewer().pressCloseButton();
  expectEndsWithStatusZero(this->viewer());
}

TYPED_TEST(Window, ADoubleClickEndsTheProgram) {
  auto& viewer = this->viewer();
  viewer.movePointerTo(500, 300);
  viewer.click();
  std::this_thread::sleep_for(150ms);
  viewer.click();
  expectEndsWithStatusZero(viewer);
}

TYPED_TEST(Window, TwoClicksFarApartInTimeAreNoDoubleClick) {
  auto& viewer = this->viewer();
  // A fast pace, so that each click is handled within a frame of it.
  viewer.setPaceByPointer(0, 0);
  viewer.movePointerTo(500, 300);
  viewer.click();
  std::this_thread::sleep_for(700ms);
  viewer.click();
  EXPECT_FALSE(viewer.waitForExit(2s).has_value())
      << "two clicks 700 ms apart ended the program: " << viewer.program().capturedStderr();
}

TEST(Program, WithoutADisplayExitsWithOneLineOnStderr) {
  ChildProcess program(programUnderTest(), {}, {{"DISPLAY", ":4093"}});
  const auto status = program.waitForExit(20s);
  ASSERT_TRUE(status.has_value()) << "hangs without a display";
  EXPECT_EQ(status->code, 1) << status->describe();
  EXPECT_EQ(program.capturedStderr(), "morvane: cannot open display \":4093\"\n");
}

TEST(Program, ReadsNoFileOfItsOwnAtRunTime) {
  const std::filesystem::path trace =
      std::filesystem::temp_directory_path() / ("morvane-trace-" + std::to_string(getpid()));
  {
    // LeakSanitizer cannot work under ptrace; a sanitized build would exit 1 at the end.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    Viewer viewer({"strace", "-f", "-qq", "-e", "trace=%file", "-o", trace.string()});
    viewer.typeKey(XK_Escape);
    const auto status = viewer.waitForExit(20s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code, 0) << status->describe();
  }
  std::ifstream file(trace);
  std::stringstream calls;
  calls << file.rdbuf();
  std::filesystem::remove(trace);
  ASSERT_NE(calls.str().find("execve"), std::string::npos) << "strace recorded nothing";
  EXPECT_EQ(calls.str().find(".jpg"), std::string::npos);
  EXPECT_EQ(calls.str().find("assets"), std::string::npos);
}

}  // namespace
}  // namespace morvane::testing
