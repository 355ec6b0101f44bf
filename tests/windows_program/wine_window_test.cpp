// A Windows program's window under Wine: what a person sees and does, checked as the window tests
// check the Linux program, with a tolerance for the Windows Imaging Component's decoding. Built
// once for each of the two programs.
#include <gtest/gtest.h>

// Xlib after GoogleTest: its macros clash with GoogleTest's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "support/animation_checks.h"
#include "support/frame_watch.h"
#include "support/screen_drawings.h"
#include "wine_viewer.h"

namespace morvane::testing {
namespace {

using namespace std::chrono_literals;

constexpr unsigned kLeftButton = 1;

// Device pixels a logical pixel: the scales that Wine sets, each in a prefix of its own.
constexpr int kScales[] = {1, 2};

std::string scaleName(const ::testing::TestParamInfo<int>& param) {
  return "AtScale" + std::to_string(param.param);
}

// Over the part of the frames that a window at `scale` shows: its client area.
double meanAbsoluteDifferenceOfVisiblePart(const RgbImage& a, const RgbImage& b, int scale) {
  const int width = kClientSize.width * scale;
  const int height = kClientSize.height * scale;
  std::uint64_t sum = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width * 3; ++x) {
      const auto i = static_cast<std::size_t>(y * a.width * 3 + x);
      sum += static_cast<std::uint64_t>(std::abs(int{a.rgb[i]} - int{b.rgb[i]}));
    }
  }
  return static_cast<double>(sum) / (width * height * 3.0);
}

class SameFrameTolerance : public ::testing::TestWithParam<int> {};

TEST_P(SameFrameTolerance, LiesWellBelowTheDifferenceOfNeighbouringFrames) {
  const FrameMatcher& frames = WineViewer::frames(GetParam());
  double closest = std::numeric_limits<double>::max();
  for (int i = 0; i < kFrames; ++i) {
    closest = std::min(closest, meanAbsoluteDifferenceOfVisiblePart(
                                    frames.frame(i), frames.frame(forward(i)), GetParam()));
  }
  RecordProperty("closest_neighbours_mean_difference", std::to_string(closest));
  EXPECT_LT(kSameFrame * 2, closest);
}

INSTANTIATE_TEST_SUITE_P(Scales, SameFrameTolerance, ::testing::ValuesIn(kScales), scaleName);

// At scale 2 the window is twice the logical size in device pixels, shows the double-size frames
// pixel for pixel and takes the pointer at the same logical places as at 1: the tests place it
// in logical pixels (WineViewer::movePointerTo).
class WineWindow : public WineTest, public ::testing::WithParamInterface<int> {};

TEST_P(WineWindow, OpensWithTheCaptionAndPlaysFromFrameZeroForward) {
  const int scale = GetParam();
  XvfbServer xvfb({.dotsPerInch = 96 * scale});
  X11Display display(xvfb.display());
  ScreenDrawings drawings(display);
  // Decoded before the program starts: reading its first drawings cannot wait for it.
  const FrameMatcher& frames = WineViewer::frames(scale);
  const auto program = startUnderWine(xvfb.display(), {}, scale);

  expectOpensAtFrameZeroAndPlaysForward(display, drawings, kCaption,
                                        {kClientSize.width * scale, kClientSize.height * scale},
                                        frames, kSameFrame, 60s, *program);
}

TEST_P(WineWindow, StepKeysShowEveryFrameAcrossTheWrapBothWays) {
  WineViewer viewer({.scale = GetParam()});
  viewer.setPaceByPointer(0, 0);
  viewer.display().typeKeysym(XK_space);  // stops the start-up run
  int frame = viewer.settledFrame();

  // Forward once round, every frame on the way compared with its picture.
  const KeySymbol forwardKeys[] = {XK_period, XK_asterisk, XK_space};
  for (int i = 0; i < kFrames; ++i) {
    expectStep(viewer, forwardKeys[i % 3], frame, forward(frame));
    frame = forward(frame);
  }
  // Back across 0 -> 23.
  while (frame != 22) {
    expectStep(viewer, XK_slash, frame, back(frame));
    frame = back(frame);
  }
}

TEST_P(WineWindow, KeysRunTheAnimationForwardAndBackAndStopIt) {
  WineViewer viewer({.scale = GetParam()});
  // Slow enough to tell the direction of a run, and a stop from a step.
  viewer.setPaceByPointer(1017, 735);

  viewer.display().typeKeysym(XK_plus);
  expectRunning(viewer, +1);
  viewer.display().typeKeysym(XK_slash);  // a stop during a commanded run keeps the frame reached
  const int reachedForward = viewer.frameShown();
  const int stoppedForward = viewer.settledFrame();
  EXPECT_TRUE(stoppedForward == reachedForward || stoppedForward == forward(reachedForward))
      << "reached " << reachedForward << ", stopped on " << stoppedForward;

  viewer.display().typeKeysym(XK_minus);
  expectRunning(viewer, -1);
  viewer.display().typeKeysym(XK_comma);
  expectRunning(viewer, +1);
  viewer.display().typeKeysym(XK_A);  // changes nothing
  expectRunning(viewer, +1);

  // The keypad's keys type the same characters.
  viewer.display().typeKeysym(XK_KP_Subtract);
  expectRunning(viewer, -1);
  viewer.display().typeKeysym(XK_KP_Add);
  expectRunning(viewer, +1);
  viewer.display().typeKeysym(XK_KP_Multiply);
  const int stopped = viewer.settledFrame();
  expectStep(viewer, XK_KP_Divide, stopped, back(stopped));
  expectStep(viewer, XK_KP_Decimal, back(stopped), stopped);
}

TEST_P(WineWindow, ClickScrubsWithThePointerAndASecondClickResumesTheRun) {
  WineViewer viewer({.scale = GetParam()});
  viewer.setPaceByPointer(1017, 735);
  viewer.display().typeKeysym(XK_plus);
  expectRunning(viewer, +1);

  viewer.display().click(kLeftButton);  // scrub mode; the forward run is saved
  viewer.movePointerTo(0, 100);         // stops the run where it is
  int frame = viewer.settledFrame();

  ASSERT_NO_FATAL_FAILURE(expectScrubMovesStepOneFrameEach(viewer, frame));

  // Held down, the button keeps the pointer's moves coming from outside the window: above it
  // they are negative, so up there is a step back. A release outside makes no click.
  viewer.display().pressButton(kLeftButton);
  // As a person's hand would, the pointer leaves a moment after the press: Windows sends a move
  // to the window that holds the pointer when the move is made, and the window takes it when it
  // sees the press.
  std::this_thread::sleep_for(200ms);
  viewer.movePointerTo(120, -10);
  const auto above = viewer.waitForFrameOtherThan(frame, 5s);
  ASSERT_TRUE(above.has_value()) << "a move above the window did not step";
  EXPECT_EQ(*above, back(frame));
  frame = viewer.settledFrame();
  viewer.display().releaseButton(kLeftButton);
  viewer.movePointerTo(120, 400);  // still scrubbing
  const auto below = viewer.waitForFrameOtherThan(frame, 5s);
  ASSERT_TRUE(below.has_value()) << "the release outside the window ended scrub mode";
  EXPECT_EQ(*below, forward(frame));
  EXPECT_EQ(viewer.settledFrame(), forward(frame));

  viewer.display().click(kLeftButton);  // speed mode, the forward run again
  // At the scrub pace, which the click keeps, until a move sets the slow pace again.
  viewer.movePointerTo(1017, 735);
  expectRunning(viewer, +1);
}

TEST_P(WineWindow, APressDuringAPauseTakesThePointerAtOnce) {
  WineViewer viewer({.scale = GetParam()});
  // The loop runs at the start-up pace: five seconds a frame. The pointer rests where Xvfb put
  // it, over the window.
  const auto running = viewer.waitForFrameOtherThan(0, 10s);
  ASSERT_TRUE(running.has_value()) << "the loop never started";

  // Pressed and dragged out to the left within the pause: the move arrives with a negative X,
  // which makes the pause negative, no count at all, and the animation runs at the display's
  // rate from the pass that ends this pause on.
  viewer.display().pressButton(kLeftButton);
  std::this_thread::sleep_for(200ms);
  viewer.movePointerTo(-3, 300);
  const auto afterPause = viewer.waitForFrameOtherThan(*running, 10s);
  ASSERT_TRUE(afterPause.has_value()) << "the animation does not move";
  const auto next = viewer.waitForFrameOtherThan(*afterPause, 2s);
  EXPECT_TRUE(next.has_value()) << "the move outside the window did not reach the program";
  viewer.display().releaseButton(kLeftButton);
}

INSTANTIATE_TEST_SUITE_P(Scales, WineWindow, ::testing::ValuesIn(kScales), scaleName);

// At scale 2 a run faster than a picture every 100 ms shows the frames soft, stretched from the
// frames themselves (the viewer reads them as they are); a picture that stays is shown sharp.
class WineWindowAtScale2 : public WineTest {};

TEST_F(WineWindowAtScale2, AStopAfterARunAtTheFastestPaceBecomesSharp) {
  WineViewer viewer({.scale = 2});
  // At the start-up pace each picture stays five seconds: each is sharp from the first.
  ASSERT_TRUE(viewer.waitForFrameOtherThan(-1, 20s).has_value()) << "no frame shown";
  EXPECT_TRUE(viewer.lastReadSharp()) << "a picture at the start-up pace is soft";

  viewer.setPaceByPointer(0, 0);
  for (int change = 0; change < 2; ++change) {
    ASSERT_TRUE(viewer.waitForChange(10s).has_value()) << "the animation does not move";
  }
  viewer.display().typeKeysym(XK_space);
  viewer.settledFrame();
  EXPECT_TRUE(viewer.waitForSharp(10s)) << "the picture a stop shows stays soft";
}

enum class QuitBy { escape, doubleClick, closeButton };

class WineQuitting : public WineTest, public ::testing::WithParamInterface<QuitBy> {};

TEST_P(WineQuitting, EndsTheProgramWithStatusZero) {
  WineViewer viewer({.windowManager = true});
  switch (GetParam()) {
    case QuitBy::escape:
      viewer.display().typeKeysym(XK_Escape);
      break;
    case QuitBy::doubleClick:
      viewer.display().movePointerTo(viewer.window(), 500, 300);
      viewer.display().click(kLeftButton);
      viewer.display().click(kLeftButton);
      break;
    case QuitBy::closeButton:
      viewer.display().pressCloseButton(viewer.window());  // Wine makes it the close command
      break;
  }
  // Handled in a start-up pass or, at the latest, the event pass that ends the first pause.
  const auto status = viewer.program().waitForExit(15s);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ(status->code, 0) << status->describe() << ": " << viewer.program().capturedStderr();
}

INSTANTIATE_TEST_SUITE_P(Paths, WineQuitting,
                         ::testing::Values(QuitBy::escape, QuitBy::doubleClick,
                                           QuitBy::closeButton),
                         [](const ::testing::TestParamInfo<QuitBy>& param) {
                           switch (param.param) {
                             case QuitBy::escape:
                               return "Escape";
                             case QuitBy::doubleClick:
                               return "DoubleClick";
                             case QuitBy::closeButton:
                               return "CloseButton";
                           }
                           return "";
                         });

}  // namespace
}  // namespace morvane::testing

namespace morvane::testing {
namespace {

// The program with frame 0 no longer a JPEG file: its first two bytes, the start-of-image
// marker, overwritten.
std::filesystem::path programWithBrokenFrameZero() {
  const auto read = [](const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  };
  std::string program = read(MORVANE_PROGRAM);
  const std::string frame = read(std::filesystem::path(MORVANE_FRAMES_DIR) / "frame00.jpg");
  const auto at = program.find(frame);
  if (frame.empty() || at == std::string::npos) {
    throw std::runtime_error("frame 0 is not in the program");
  }
  program[at] = program[at + 1] = '\0';
  const auto path = std::filesystem::temp_directory_path() /
                    ("morvane-broken-frame-" + std::to_string(getpid()) + ".exe");
  std::ofstream(path, std::ios::binary) << program;
  return path;
}

class WineFailure : public WineTest {};

TEST_F(WineFailure, APictureThatDoesNotDecodeShowsAMessageBoxAndEndsWithStatusOne) {
  const auto broken = programWithBrokenFrameZero();
  XvfbServer xvfb;
  X11Display display(xvfb.display());
  ChildProcess program(MORVANE_WINE, {broken.string()}, wineEnvironment(xvfb.display()));

  const auto box = display.findWindowByTitle("Morvane", 60s);
  std::filesystem::remove(broken);
  ASSERT_TRUE(box.has_value()) << "no message box: " << program.capturedStderr();
  EXPECT_FALSE(display.findWindowByTitle(kCaption, 0ms).has_value())
      << "the main window is still open beside the message box";
  EXPECT_FALSE(program.waitForExit(500ms).has_value()) << "ended before the box was answered";

  // Without a window manager the keyboard follows the pointer.
  display.movePointerTo(*box, 10, 10);
  display.typeKeysym(XK_Return);
  const auto status = program.waitForExit(15s);
  ASSERT_TRUE(status.has_value()) << "still running after the box was answered";
  EXPECT_EQ(status->code, 1) << status->describe();
}

}  // namespace
}  // namespace morvane::testing

namespace morvane::testing {
namespace {

// Presses `keysym` with the left Alt key held, as a person types Alt+F4.
void typeWithAlt(X11Display& display, KeySymbol keysym) {
  Display* native = display.native();
  const auto alt = XKeysymToKeycode(native, XK_Alt_L);
  const auto key = XKeysymToKeycode(native, keysym);
  XTestFakeKeyEvent(native, alt, True, CurrentTime);
  XTestFakeKeyEvent(native, key, True, CurrentTime);
  XTestFakeKeyEvent(native, key, False, CurrentTime);
  XTestFakeKeyEvent(native, alt, False, CurrentTime);
  display.sync();
}

// The loop's first pause, at the start-up pace, lasts five seconds from the showing of frame 1.
void waitForTheStartUpPause(WineViewer& viewer) {
  ASSERT_TRUE(viewer.waitForFrameOtherThan(0, 30s).has_value()) << "the loop never started";
}

enum class Pace { fastest, scrub, startUp };

struct DoubleClickCase {
  Pace pace;
  std::chrono::milliseconds betweenClicks;
  bool quits;
};

void PrintTo(const DoubleClickCase& given, std::ostream* out) {
  static const char* const paces[] = {"fastest", "scrub", "start-up"};
  *out << paces[static_cast<int>(given.pace)] << " pace, " << given.betweenClicks.count()
       << " ms between the clicks";
}

class WineDoubleClick : public WineTest, public ::testing::WithParamInterface<DoubleClickCase> {};

// Two clicks at a person's pace, whatever the program is doing between them: Windows' double-click
// time is 500 ms unless the user has set another.
TEST_P(WineDoubleClick, QuitsWhenTheSecondClickComesWithinTheDoubleClickTime) {
  const DoubleClickCase& given = GetParam();
  WineViewer viewer({.windowManager = true});
  X11Display& display = viewer.display();
  int x = 0;
  int y = 0;
  switch (given.pace) {
    case Pace::fastest:
      viewer.setPaceByPointer(0, 0);  // a pause of one count
      break;
    case Pace::scrub:
      viewer.setPaceByPointer(0, 0);
      display.click(kLeftButton);  // scrub mode: a move sets the pause to 10000 counts
      y = 10;
      display.movePointerTo(viewer.window(), x, y);
      viewer.settledFrame();
      break;
    case Pace::startUp:
      waitForTheStartUpPause(viewer);
      x = 500;
      y = 300;
      display.movePointerTo(viewer.window(), x, y);
      break;
  }
  display.click(kLeftButton);
  std::this_thread::sleep_for(given.betweenClicks);
  display.click(kLeftButton);

  // Handled at the latest in the event pass that ends the start-up pause.
  const auto status = viewer.program().waitForExit(given.quits ? 15s : 7s);
  if (given.quits) {
    ASSERT_TRUE(status.has_value())
        << "two clicks " << given.betweenClicks.count() << " ms apart did not quit";
    EXPECT_EQ(status->code, 0) << status->describe();
  } else {
    EXPECT_FALSE(status.has_value())
        << "two clicks " << given.betweenClicks.count() << " ms apart quit";
  }
}

const DoubleClickCase kDoubleClickCases[] = {
    {Pace::fastest, 150ms, true}, {Pace::fastest, 400ms, true}, {Pace::fastest, 700ms, false},
    {Pace::scrub, 150ms, true},   {Pace::scrub, 400ms, true},   {Pace::scrub, 700ms, false},
    {Pace::startUp, 150ms, true}, {Pace::startUp, 400ms, true}, {Pace::startUp, 700ms, false},
};

std::string doubleClickCaseName(const ::testing::TestParamInfo<DoubleClickCase>& param) {
  static const char* const paces[] = {"Fastest", "Scrub", "StartUp"};
  return std::string(paces[static_cast<int>(param.param.pace)]) + "Pace" +
         std::to_string(param.param.betweenClicks.count()) + "ms";
}

INSTANTIATE_TEST_SUITE_P(Paces, WineDoubleClick, ::testing::ValuesIn(kDoubleClickCases),
                         doubleClickCaseName);

class WineActivation : public WineTest {};

// Without a window manager, as Wine's own desktop decides which program is in front: the
// keyboard goes to the foreground window of the prefix's desktop, wherever the pointer is. (Under
// openbox, Wine leaves activation to the window manager, which gives it on a click on the
// frame, not for the program's own asking: the Windows behaviour under test would not show.)
TEST_F(WineActivation, AClickDuringAPauseBringsTheWindowForwardAndTheNextEscReachesIt) {
  WineViewer viewer;
  X11Display& display = viewer.display();
  ChildProcess other(MORVANE_WINE, {"notepad"}, wineEnvironment(viewer.displayName()));
  const auto otherWindow = display.findWindowByTitle("Untitled - Notepad", 60s);
  ASSERT_TRUE(otherWindow.has_value()) << "no Notepad: " << other.capturedStderr();
  // Out of the way, in the corner that Morvane leaves free, so that a click can reach the picture.
  XMoveResizeWindow(display.native(), *otherWindow, 1060, 820, 200, 150);
  display.sync();
  const auto movedBy = std::chrono::steady_clock::now() + 10s;
  while (display.rootPosition(*otherWindow).first < 1040 &&
         std::chrono::steady_clock::now() < movedBy) {
    std::this_thread::sleep_for(20ms);
  }
  // Notepad, the last program started, is in front: a key typed now goes to it.
  std::this_thread::sleep_for(1s);

  // A new pause of five seconds begins as the next frame is shown; the click comes within it,
  // and the Esc right after, so both are taken in the pass that ends it.
  const int before = viewer.frameShown();
  ASSERT_TRUE(viewer.waitForFrameOtherThan(before, 10s).has_value()) << "the animation stopped";
  display.movePointerTo(viewer.window(), 500, 300);
  display.click(kLeftButton);
  std::this_thread::sleep_for(500ms);
  display.typeKeysym(XK_Escape);
  const auto status = viewer.program().waitForExit(15s);
  ASSERT_TRUE(status.has_value()) << "Esc did not reach the program: the click left it behind";
  EXPECT_EQ(status->code, 0) << status->describe();
  EXPECT_FALSE(other.waitForExit(0ms).has_value()) << "Notepad ended";
}

class WineSystemKeys : public WineTest {};

TEST_F(WineSystemKeys, AltF4DuringTheStartUpPauseEndsTheProgramWithoutWaitingForItsEnd) {
  WineViewer viewer({.windowManager = true});
  ASSERT_TRUE(waitForKeyboardFocus(viewer.display(), viewer.window(), 10s)) << "not in front";
  const SeenPause pause = waitForAStartUpPauseToBegin(viewer);
  ASSERT_FALSE(HasFailure());

  const auto typed = std::chrono::steady_clock::now();
  typeWithAlt(viewer.display(), XK_F4);
  const auto status = viewer.program().waitForExit(15s);
  const auto ended = std::chrono::steady_clock::now();
  RecordProperty(
      "alt_f4_to_exit_ms",
      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(ended - typed).count()));
  ASSERT_TRUE(status.has_value()) << "Alt+F4 did not end the program";
  EXPECT_EQ(status->code, 0) << status->describe();
  EXPECT_LT(ended, pause.lastsUntil) << "Alt+F4 waited for the pause's end";
}

class WinePostedCharacter : public WineTest {};

// What an on-screen keyboard or a tool does: a character posted to the picture area, no key.
TEST_F(WinePostedCharacter, PostedDuringAPauseIsHandledInTheNextPass) {
  WineViewer viewer;
  waitForTheStartUpPause(viewer);
  const auto poster = startHelper(viewer.displayName(), "post_char", {"27"});  // Esc
  const auto posted = poster->waitForExit(60s);
  ASSERT_TRUE(posted.has_value() && posted->code == 0) << poster->capturedStderr();
  const auto status = viewer.program().waitForExit(15s);
  ASSERT_TRUE(status.has_value()) << "the posted Esc was lost";
  EXPECT_EQ(status->code, 0) << status->describe();
}

class WineCommandLine : public WineTest {};

TEST_F(WineCommandLine, VersionGoesToARedirectedOutput) {
  XvfbServer xvfb;
  const auto program = startUnderWine(xvfb.display(), {"--version"});
  const auto status = program->waitForExit(60s);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ(status->code, 0) << status->describe() << ": " << program->capturedStderr();
  EXPECT_EQ(program->capturedStdout(), "morvane 1.00\r\n");
}

TEST_F(WineCommandLine, VersionTypedInAConsoleIsPrintedThere) {
  XvfbServer xvfb;
  const auto console =
      startHelper(xvfb.display(), "run_in_console", {MORVANE_PROGRAM, "--version"});
  const auto status = console->waitForExit(90s);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ(status->code, 0) << status->describe() << ": " << console->capturedStdout();
  EXPECT_EQ(console->capturedStdout().substr(0, 13), "morvane 1.00\n")
      << "the console shows: " << console->capturedStdout();
}

TEST_F(WineCommandLine, VersionWithNowhereToPrintShowsAMessageBox) {
  XvfbServer xvfb;
  X11Display display(xvfb.display());
  // Standard output closed, and no console: as when started from the desktop.
  ChildProcess program("/bin/sh",
                       {"-c", "exec \"$0\" \"$@\" >&-", MORVANE_WINE, MORVANE_PROGRAM, "--version"},
                       wineEnvironment(xvfb.display()));
  const auto box = display.findWindowByTitle("Morvane", 60s);
  ASSERT_TRUE(box.has_value()) << "no message box: " << program.capturedStderr();
  // Without a window manager the keyboard follows the pointer.
  display.movePointerTo(*box, 10, 10);
  display.typeKeysym(XK_Return);
  const auto status = program.waitForExit(15s);
  ASSERT_TRUE(status.has_value()) << "still running after the box was answered";
  EXPECT_EQ(status->code, 0) << status->describe();
}

}  // namespace
}  // namespace morvane::testing
