// Through the pause after each frame the window keeps serving the window
// system, while input waits for the event pass that ends the pause. These
// tests act at the beginning of a five-second pause of the start-up run that
// they saw begin.
#include <gtest/gtest.h>

// Xlib after GoogleTest: its macros clash with GoogleTest's names.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>

#include "support/animation_checks.h"
#include "viewer.h"

namespace morvane::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

Atom atom(X11Display& display, const char* name) {
  return XInternAtom(display.native(), name, False);
}

void sendProtocolMessage(X11Display& display, WindowId window, Atom protocol) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = atom(display, "WM_PROTOCOLS");
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(protocol);
  event.xclient.data.l[1] = CurrentTime;
  event.xclient.data.l[2] = static_cast<long>(window);
  XSendEvent(display.native(), window, False, NoEventMask, &event);
  display.sync();
}

class StartUpPause : public ::testing::Test {
 protected:
  explicit StartUpPause(const ViewerSetup& setup = {}) : viewer_(setup) {}

  void SetUp() override {
    pause_ = waitForAStartUpPauseToBegin(viewer_);
    ASSERT_FALSE(HasFailure());
  }

  std::chrono::milliseconds leftOfThePause() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(pause_.lastsUntil - Clock::now());
  }

  // A window put over part of the program's and taken away again.
  void expectUncoveredPartPaintedAgainAtOnce() {
    Display* x = viewer_.display().native();
    const auto [left, top] = viewer_.display().rootPosition(viewer_.window());
    const int screen = DefaultScreen(x);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(x, screen);
    const Window cover =
        XCreateWindow(x, RootWindow(x, screen), left + 100, top + 100, 400, 300, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(x, cover);
    viewer_.display().sync();
    ASSERT_GT(viewer_.frames()
                  .identify(viewer_.display().grabRgb(viewer_.window()))
                  .meanAbsoluteDifference,
              kExactMatch)
        << "the cover does not show over the window";

    XDestroyWindow(x, cover);
    viewer_.display().sync();
    const auto repainted = waitForFrame(
        viewer_.display(), viewer_.window(), viewer_.frames(),
        [](const FrameMatch& m) { return m.meanAbsoluteDifference < kExactMatch; },
        leftOfThePause());
    ASSERT_TRUE(repainted.has_value())
        << "the uncovered part stays unpainted until the pause could have ended";
    EXPECT_EQ(repainted->index, pause_.frame);
  }

  Viewer viewer_;
  SeenPause pause_{};
};

// Without MIT-SHM the uncovered part comes from the pixmap that holds the picture on the server.
class StartUpPauseWithoutSharedMemory : public StartUpPause {
 protected:
  StartUpPauseWithoutSharedMemory() : StartUpPause({.server = {.sharedMemory = false}}) {}
};

TEST_F(StartUpPause, AnUncoveredPartIsPaintedAgainAtOnce) {
  expectUncoveredPartPaintedAgainAtOnce();
}

TEST_F(StartUpPauseWithoutSharedMemory, AnUncoveredPartIsPaintedAgainAtOnce) {
  expectUncoveredPartPaintedAgainAtOnce();
}

TEST_F(StartUpPause, APingIsAnsweredAtOnce) {
  X11Display& display = viewer_.display();
  Display* x = display.native();
  const Atom ping = atom(display, "_NET_WM_PING");
  // The answer goes to the root window, where a window manager listens for it.
  XSelectInput(x, display.root(), SubstructureNotifyMask);
  sendProtocolMessage(display, viewer_.window(), ping);

  bool answered = false;
  const auto deadline = pause_.lastsUntil;
  while (!answered && Clock::now() < deadline) {
    if (XPending(x) == 0) {
      pollfd connection{ConnectionNumber(x), POLLIN, 0};
      poll(&connection, 1, 20);
      continue;
    }
    XEvent event;
    XNextEvent(x, &event);
    answered = event.type == ClientMessage && event.xclient.window == display.root() &&
               static_cast<Atom>(event.xclient.data.l[0]) == ping &&
               static_cast<WindowId>(event.xclient.data.l[2]) == viewer_.window();
  }
  EXPECT_TRUE(answered) << "no answer to the ping before the pause could have ended";
}

TEST_F(StartUpPause, TheCloseButtonEndsTheProgramAtOnce) {
  sendProtocolMessage(viewer_.display(), viewer_.window(),
                      atom(viewer_.display(), "WM_DELETE_WINDOW"));
  const auto status = viewer_.waitForExit(leftOfThePause());
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ(status->code, 0) << status->describe();
  EXPECT_EQ(viewer_.program().capturedStderr(), "");
}

TEST_F(StartUpPause, ALostServerEndsTheProgramAtOnceWithOneLine) {
  const std::string displayName = viewer_.server().display();
  viewer_.disconnect();
  ASSERT_EQ(kill(viewer_.server().pid(), SIGKILL), 0);
  const auto status = viewer_.waitForExit(leftOfThePause());
  ASSERT_TRUE(status.has_value()) << "still running without its X server";
  EXPECT_EQ(status->code, 1) << status->describe();
  EXPECT_EQ(viewer_.program().capturedStderr(),
            "morvane: lost the connection to display \"" + displayName + "\"\n");
}

TEST_F(StartUpPause, AKeyPressedDuringThePauseActsWhenItEnds) {
  // "-" during the start-up run: one step back and a backward run, so two frames back.
  viewer_.typeKey(XK_minus);
  const auto next = expectFrameUntil(viewer_, pause_.frame, pause_.lastsUntil, 2 * kStartUpPause);
  ASSERT_TRUE(next.has_value()) << "the animation stopped";
  EXPECT_EQ(next->after.frame, back(pause_.frame, 2));
}

}  // namespace
}  // namespace morvane::testing
