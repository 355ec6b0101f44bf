/*
 * Runs the program on an X server of its own and gives tests its window. Every constructor ends in
 * the three-argument one, which starts the server, connects to it, launches the program, finds the
 * window by its caption and only then sets up the frame watch. Input goes through the test's own X
 * connection, while exit status comes from the child process.
 */
#include "viewer.h"

#include <gtest/gtest.h>

// Xlib after GoogleTest: its macros clash with GoogleTest's names.
#include <X11/Xlib.h>

#include <thread>

#include "program_under_test.h"

namespace morvane::testing {

using namespace std::chrono_literals;

namespace {

std::vector<std::string> commandLine(const std::vector<std::string>& launcher,
                                     const std::vector<std::string>& arguments) {
  // The launcher's first word, if there is one, becomes the executable: {"env", "-u", "X"} gives
  // env -u X program. The list is never empty, so the caller may take its front.
  std::vector<std::string> args(launcher.begin(), launcher.end());
  args.push_back(programUnderTest());
  args.insert(args.end(), arguments.begin(), arguments.end());
  return args;
}

}  // namespace

const FrameMatcher& Viewer::frames() {
  static const FrameMatcher matcher(MORVANE_FRAMES_DIR);
  return matcher;
}

const FrameMatcher& Viewer::doubleSizeFrames() {
  static const FrameMatcher matcher(MORVANE_FRAMES_DIR "/2x");
  return matcher;
}

Viewer::Viewer(const std::vector<std::string>& launcher, const std::vector<std::string>& arguments)
    : Viewer(ViewerSetup{}, launcher, arguments) {}

Viewer::Viewer(const ViewerSetup& setup) : Viewer(setup, {}, {}) {}

Viewer::Viewer(const ViewerSetup& setup, const std::vector<std::string>& launcher,
               const std::vector<std::string>& arguments)
    : WatchedWindow(250ms),
      xvfb_(std::make_unique<XvfbServer>(setup.server)),
      display_(std::make_unique<X11Display>(xvfb_->display())),
      devicePixelsPerLogical_(setup.server.dotsPerInch / 96) {
  if (setup.overTcp) {
    tcp_ = std::make_unique<LoopbackTcpDisplay>(xvfb_->display());
  }
  const auto args = commandLine(launcher, arguments);
  // Over TCP only the program takes that route; display_ stays on the server's own display name.
  program_ = std::make_unique<ChildProcess>(
      args.front(), std::vector<std::string>(args.begin() + 1, args.end()),
      std::map<std::string, std::string>{{"DISPLAY", tcp_ ? tcp_->display() : xvfb_->display()}});
  const auto found = display_->findWindowByTitle(kCaption, 20s);
  if (!found) {
    throw std::runtime_error("no window titled with the caption; the program said: " +
                             program_->capturedStderr());
  }
  window_ = *found;
  // Both callbacks capture this and read members, so window_ must be set first. At 96 dots per
  // inch the ratio is 1 and the plain frames are matched; at 192 it is 2 and the double-size ones
  // are, with the plain set passed as well.
  watch(std::make_unique<FrameWatch>(
      [this] { return display_->grabRgb(window_); }, [this](int x, int y) { movePointerTo(x, y); },
      devicePixelsPerLogical_ == 1 ? frames() : doubleSizeFrames(), kExactMatch,
      devicePixelsPerLogical_ == 1 ? nullptr : &frames()));
}

void Viewer::typeKey(KeySymbol keysym) {
  display_->typeKeysym(keysym);
}

void Viewer::click() {
  display_->click(Button1);
}

void Viewer::pressCloseButton() {
  display_->pressCloseButton(window_);
}

std::optional<ExitStatus> Viewer::waitForExit(std::chrono::milliseconds timeout) {
  return program_->waitForExit(timeout);
}

}  // namespace morvane::testing
