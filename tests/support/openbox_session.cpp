/*
 * Starts openbox on a display and holds the constructor until the root window names a window
 * manager's check window. A separate Xlib connection serves only this wait; the openbox process
 * lives as long as the object.
 */
#include "support/openbox_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "support/time_scale.h"

namespace morvane::testing {
namespace {

// A window manager that follows the current standard names its check window on the root.
bool managed(Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  // A missing property still returns Success, with a count of 0, so the count decides.
  const bool found =
      XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                         &format, &count, &left, &data) == Success &&
      count == 1;
  XFree(data);
  return found;
}

}  // namespace

OpenboxSession::OpenboxSession(const std::string& display)
    : process_(std::make_unique<ChildProcess>(
          "openbox",
          std::vector<std::string>{"--config-file", MORVANE_OPENBOX_CONFIG, "--sm-disable"},
          std::map<std::string, std::string>{{"DISPLAY", display}})) {
  Display* connection = XOpenDisplay(display.c_str());
  if (connection == nullptr) {
    throw std::runtime_error("cannot open " + display + " to wait for openbox");
  }
  const auto deadline = std::chrono::steady_clock::now() + scaledTimeout(std::chrono::seconds(10));
  bool ready = managed(connection);
  // The 20 ms wait is both the pause between two looks and the test that openbox still runs; its
  // exit ends the loop early.
  while (!ready && std::chrono::steady_clock::now() < deadline &&
         !process_->waitForExit(std::chrono::milliseconds(20))) {
    ready = managed(connection);
  }
  // Closed before the result is judged, so the throw below leaves no connection open.
  XCloseDisplay(connection);
  if (!ready) {
    throw std::runtime_error("openbox does not manage " + display + ": " +
                             process_->capturedStderr());
  }
}

}  // namespace morvane::testing
