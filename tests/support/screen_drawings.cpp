/*
 * Waits for DAMAGE reports on an X connection and reads the titled window after each one, until
 * its pixels match a known frame or the time runs out. The constructor decides what is watched,
 * the whole root window or each new top-level window. During a read the drawing program is held by
 * a server grab and, if one was named, by SIGSTOP.
 */
#include "support/screen_drawings.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>

#include <stdexcept>

#include "support/time_scale.h"

namespace morvane::testing {

using namespace std::chrono_literals;

ScreenDrawings::ScreenDrawings(X11Display& display, Where where)
    : display_(display), where_(where) {
  int damageError = 0;
  if (!XDamageQueryExtension(display.native(), &damageEvent_, &damageError)) {
    throw std::runtime_error("the X server has no DAMAGE extension");
  }
  if (where == Where::onTheScreen) {
    // Raw reports come for each drawing without the previous damage having to be subtracted first.
    XDamageCreate(display.native(), display.root(), XDamageReportRawRectangles);
  } else {
    // Each new top-level window is watched once it is created, before it can be mapped.
    XSelectInput(display.native(), display.root(), SubstructureNotifyMask);
  }
  display.sync();
}

std::optional<FrameMatch> ScreenDrawings::firstFrame(std::string_view title,
                                                     const FrameMatcher& frames, double tolerance,
                                                     std::chrono::milliseconds timeout) {
  Display* x = display_.native();
  const auto deadline = std::chrono::steady_clock::now() + scaledTimeout(timeout);
  while (std::chrono::steady_clock::now() < deadline) {
    if (XPending(x) == 0) {
      pollfd connection{ConnectionNumber(x), POLLIN, 0};
      // The wait is capped at 50 ms so that the deadline is checked even when no events come.
      poll(&connection, 1, 50);
      continue;
    }
    XEvent event;
    XNextEvent(x, &event);
    if (event.type == CreateNotify && where_ == Where::inEachNewWindow) {
      XDamageCreate(x, event.xcreatewindow.window, XDamageReportRawRectangles);
      continue;
    }
    // The server assigns the extension's event numbers at run time, so the type is compared with
    // the queried base.
    if (event.type != damageEvent_ + XDamageNotify) {
      continue;
    }
    // Zero means no program was named; kill with pid 0 would signal the test's own process group.
    if (stoppedWhileReading_ != 0) {
      kill(stoppedWhileReading_, SIGSTOP);
    }
    XGrabServer(x);
    std::optional<FrameMatch> match;
    if (const auto window = display_.findWindowByTitle(title, 0ms)) {
      // Catching X11Error here lets the ungrab and SIGCONT below still run, and the next report
      // gets another try.
      try {
        // Told quickly: the server stays grabbed until then.
        match = frames.match(display_.grabRgb(*window), tolerance);
      } catch (const X11Error&) {
        // not viewable yet
      }
    }
    XUngrabServer(x);
    // The ungrab is only queued until this flush sends it.
    XFlush(x);
    if (stoppedWhileReading_ != 0) {
      kill(stoppedWhileReading_, SIGCONT);
    }
    if (match) {
      return match;
    }
  }
  return std::nullopt;
}

}  // namespace morvane::testing
