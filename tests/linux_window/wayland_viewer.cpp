/*
 * Runs the program under test as a client of a private sway session and turns window-relative
 * input into compositor input. The constructor brings up sway, then the optional proxy, then the
 * program, and finds the window before it starts the frame watch. The window's area is read once
 * there, and later grabs and pointer moves all rely on it.
 */
#include "wayland_viewer.h"

#include <X11/Xlib.h>

#include <stdexcept>

#include "program_under_test.h"
#include "viewer.h"

namespace morvane::testing {

using namespace std::chrono_literals;

WaylandViewer::WaylandViewer(bool throughPingProxy, int outputScale)
    : WatchedWindow(250ms),
      sway_(std::make_unique<SwaySession>(SwaySession::XWayland::off, outputScale)),
      outputScale_(outputScale) {
  auto environment = sway_->clientEnvironment();
  environment["MORVANE_WINDOW_SYSTEM"] = "";
  if (throughPingProxy) {
    const std::string runtimeDir = environment.at("XDG_RUNTIME_DIR");
    pingProxy_ = std::make_unique<PingProxy>(runtimeDir + "/wayland-ping-proxy",
                                             runtimeDir + "/" + environment.at("WAYLAND_DISPLAY"));
    // A relative display name is resolved against XDG_RUNTIME_DIR, so this reaches the proxy's
    // socket created just above.
    environment["WAYLAND_DISPLAY"] = "wayland-ping-proxy";
  }
  program_ =
      std::make_unique<ChildProcess>(programUnderTest(), std::vector<std::string>{}, environment);
  const auto found = sway_->findWindow("morvane", 20s);
  if (!found) {
    // A throw here skips the destructor; members then go in reverse order, the program still
    // before the proxy and sway.
    throw std::runtime_error("sway mapped no window of app id morvane; the program said: " +
                             program_->capturedStderr());
  }
  window_ = *found;
  watch(std::make_unique<FrameWatch>(
      [this] { return sway_->grab(window_.area); }, [this](int x, int y) { movePointerTo(x, y); },
      outputScale == 1 ? Viewer::frames() : Viewer::doubleSizeFrames(), kExactMatch,
      outputScale == 1 ? nullptr : &Viewer::frames()));
}

// The program first: it ends its connection before the proxy stops carrying it.
WaylandViewer::~WaylandViewer() {
  // The watch's callbacks use sway_ and window_, which are destroyed before the base class that
  // holds the watch.
  stopWatching();
  program_.reset();
}

void WaylandViewer::typeKey(KeySymbol keysym) {
  const char* name = XKeysymToString(keysym);
  if (name == nullptr) {
    throw std::invalid_argument("no keysym " + std::to_string(keysym));
  }
  sway_->typeKey(name);
}

void WaylandViewer::movePointerTo(int x, int y) {
  sway_->movePointerTo(window_.area.x + x, window_.area.y + y);
}

void WaylandViewer::movePointerToDevicePixel(int x, int y) {
  // Dividing as double keeps half positions: at scale 2, x = 3 gives 1.5, not 1.
  sway_->movePointerTo(window_.area.x + static_cast<double>(x) / outputScale_,
                       window_.area.y + static_cast<double>(y) / outputScale_);
}

void WaylandViewer::click() {
  sway_->pressLeftButton();
  sway_->releaseLeftButton();
}

void WaylandViewer::pressCloseButton() {
  // What sway's kill does is what its title bar's close button would: xdg_toplevel.close.
  sway_->message({"[app_id=morvane]", "kill"});
}

}  // namespace morvane::testing
