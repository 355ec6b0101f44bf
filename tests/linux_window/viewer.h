#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/frame_matcher.h"
#include "support/loopback_tcp_display.h"
#include "support/watched_window.h"
#include "support/x11_display.h"
#include "support/xvfb_server.h"

namespace morvane::testing {

// Grabs compare exactly: the X server is 24-bit TrueColor and decodes nothing.
inline constexpr double kExactMatch = 0.01;

// The X server a Viewer starts and the way the program reaches it.
struct ViewerSetup {
  XvfbOptions server;
  // Through TCP on the loopback interface, as a display on another machine
  // would be reached, rather than through the server's local socket.
  bool overTcp = false;
};

// The real program in its own Xvfb, with its window found and its pixels read
// as frame numbers, compared exactly. Input goes through XTest, as a person's would.
// On a denser screen (ViewerSetup's server.dotsPerInch) the window is read as the
// double-size frames, and positions given to it are in logical pixels, as the
// program's handlers see them.
class Viewer : public WatchedWindow {
 public:
  // `launcher` runs the program under another command (strace), if given;
  // `arguments` follow the program's name.
  explicit Viewer(const std::vector<std::string>& launcher = {},
                  const std::vector<std::string>& arguments = {});
  explicit Viewer(const ViewerSetup& setup);

  XvfbServer& server() { return *xvfb_; }
  X11Display& display() { return *display_; }
  // Closes the test's own connection to the server, for tests that stop the
  // server: Xlib ends any process whose connection breaks.
  void disconnect() {
    stopWatching();
    display_.reset();
  }
  WindowId window() const { return window_; }
  // The client area in device pixels.
  WindowSize deviceSize() { return display_->clientSize(window_); }
  ChildProcess& program() { return *program_; }

  void typeKey(KeySymbol keysym);
  // (x, y) in the window's client area, in logical pixels.
  void movePointerTo(int x, int y) {
    display_->movePointerTo(window_, x * devicePixelsPerLogical_, y * devicePixelsPerLogical_);
  }
  // (x, y) in the window's client area, in device pixels.
  void movePointerToDevicePixel(int x, int y) { display_->movePointerTo(window_, x, y); }
  int devicePixelsPerLogical() const { return devicePixelsPerLogical_; }
  void click();
  // What a window manager's close button sends: WM_DELETE_WINDOW.
  void pressCloseButton();
  std::optional<ExitStatus> waitForExit(std::chrono::milliseconds timeout);

  // The frames at scale 1, and those a window shows at twice the density.
  static const FrameMatcher& frames();
  static const FrameMatcher& doubleSizeFrames();

 private:
  Viewer(const ViewerSetup& setup, const std::vector<std::string>& launcher,
         const std::vector<std::string>& arguments);

  std::unique_ptr<XvfbServer> xvfb_;
  std::unique_ptr<LoopbackTcpDisplay> tcp_;
  std::unique_ptr<X11Display> display_;
  std::unique_ptr<ChildProcess> program_;
  WindowId window_ = 0;
  int devicePixelsPerLogical_ = 1;
};

// The window on a screen of twice the density, as a desktop at 200 % sets it.
class ViewerAtTwiceTheDensity : public Viewer {
 public:
  ViewerAtTwiceTheDensity() : Viewer(ViewerSetup{.server = {.dotsPerInch = 192}}) {}
};

}  // namespace morvane::testing
