#include "wine_viewer.h"

#include <X11/Xlib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "support/time_scale.h"

namespace morvane::testing {

using namespace std::chrono_literals;

const std::optional<std::string>& whyWineCannotRun() {
  static const std::optional<std::string> reason = []() -> std::optional<std::string> {
    // Only the 32-bit launcher may lack what it needs of the kernel; anything else is a fault.
    if (std::string_view(MORVANE_WINE_ARCH) != "win32") {
      return std::nullopt;
    }
    // Started without the C library's retry as a shell script, so that the kernel's refusal of
    // the file's format (no IA-32 emulation) is told apart from a launcher that starts and
    // fails, which the tests then show as the fault it is.
    const char* const argv[] = {MORVANE_WINE, "--version", nullptr};
    pid_t launcher = -1;
    const int error = posix_spawn(&launcher, MORVANE_WINE, nullptr, nullptr,
                                  const_cast<char* const*>(argv), environ);
    if (error == ENOEXEC) {
      return std::string("this kernel does not run ") + MORVANE_WINE +
             ", a 32-bit x86 program: " + std::strerror(error);
    }
    if (error == 0) {
      int status = 0;
      waitpid(launcher, &status, 0);
    }
    return std::nullopt;
  }();
  return reason;
}

void WineTest::SetUp() {
  if (const auto& reason = whyWineCannotRun()) {
    GTEST_SKIP() << *reason;
  }
}

namespace {

std::string givenOr(const char* variable, const char* otherwise) {
  const char* given = std::getenv(variable);
  return given != nullptr && *given != '\0' ? given : otherwise;
}

}  // namespace

std::string programUnderTest() {
  return givenOr("MORVANE_TEST_PROGRAM", MORVANE_PROGRAM);
}

std::map<std::string, std::string> wineEnvironment(const std::string& display, int scale) {
  return {{"DISPLAY", display},
          {"WINEPREFIX", scale == 1 ? givenOr("MORVANE_TEST_WINE_PREFIX", MORVANE_WINE_PREFIX)
                                    : MORVANE_WINE_PREFIX_AT_SCALE_2},
          {"WINEDEBUG", "-all"},
          {"WINEDLLOVERRIDES", "mscoree,mshtml="}};
}

std::unique_ptr<ChildProcess> startUnderWine(const std::string& display,
                                             const std::vector<std::string>& arguments, int scale) {
  std::vector<std::string> args{programUnderTest()};
  args.insert(args.end(), arguments.begin(), arguments.end());
  return std::make_unique<ChildProcess>(MORVANE_WINE, args, wineEnvironment(display, scale));
}

std::unique_ptr<ChildProcess> startHelper(const std::string& display, const std::string& name,
                                          const std::vector<std::string>& arguments) {
  std::vector<std::string> args{std::string(MORVANE_WINE_HELPERS_DIR) + "/" + name + ".exe"};
  args.insert(args.end(), arguments.begin(), arguments.end());
  return std::make_unique<ChildProcess>(MORVANE_WINE, args, wineEnvironment(display));
}

bool hasKeyboardFocus(X11Display& display, WindowId window) {
  Display* native = display.native();
  Window focus = None;
  int revert = 0;
  XGetInputFocus(native, &focus, &revert);
  while (focus != None && focus != PointerRoot && focus != display.root()) {
    if (focus == window) {
      return true;
    }
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(native, focus, &root, &parent, &children, &count)) {
      return false;
    }
    XFree(children);
    focus = parent;
  }
  return false;
}

bool waitForKeyboardFocus(X11Display& display, WindowId window, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + scaledTimeout(timeout);
  while (!hasKeyboardFocus(display, window)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

const FrameMatcher& WineViewer::frames(int scale) {
  if (scale == 1) {
    static const FrameMatcher plain(framesShownAt(MORVANE_FRAMES_DIR, 1));
    return plain;
  }
  static const FrameMatcher doubleSize(framesShownAt(MORVANE_FRAMES_DIR, 2));
  return doubleSize;
}

WineViewer::WineViewer(const WineViewerOptions& options)
    : WatchedWindow(300ms),
      scale_(options.scale),
      xvfb_(std::make_unique<XvfbServer>(XvfbOptions{.dotsPerInch = 96 * options.scale})),
      display_(std::make_unique<X11Display>(xvfb_->display())),
      windowManager_(options.windowManager ? std::make_unique<OpenboxSession>(xvfb_->display())
                                           : nullptr),
      program_(startUnderWine(xvfb_->display(), {}, options.scale)) {
  // Wine starts its own services the first time, which takes a few seconds.
  const auto found = display_->findWindowByTitle(kCaption, 60s);
  if (!found) {
    throw std::runtime_error("no window titled with the caption; Wine said: " +
                             program_->capturedStderr());
  }
  window_ = *found;
  // The window manager gives the new window the focus some time after showing it, a long time on
  // a slow machine: a key typed before that goes to no window, as a person's would.
  if (windowManager_ && !waitForKeyboardFocus(*display_, window_, 10s)) {
    throw std::runtime_error("the window never had the keyboard focus");
  }
  watch(std::make_unique<FrameWatch>(
      [this] { return display_->grabRgb(window_); }, [this](int x, int y) { movePointerTo(x, y); },
      frames(options.scale), kSameFrame, options.scale == 1 ? nullptr : &frames(1)));
}

}  // namespace morvane::testing
