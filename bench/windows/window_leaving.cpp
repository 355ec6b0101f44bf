/*
 * Finds the top-level window around a given one, then waits for the X server to report it unmapped
 * or destroyed. Construct the object before asking the window to go, since events from before
 * XSelectInput are not delivered.
 */
#include "window_leaving.h"

#include <X11/Xlib.h>
#include <poll.h>

#include "ms_since.h"

namespace morvane::bench {

WindowLeaving::WindowLeaving(const std::string& displayName, testing::WindowId window)
    : display_(displayName), topLevel_(window) {
  Display* x = display_.native();
  for (;;) {
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, topLevel_, &root, &parent, &children, &count)) {
      break;
    }
    if (children != nullptr) {
      XFree(children);
    }
    // A window whose parent is the root is the top-level one; otherwise climb a step and ask
    // again.
    if (parent == root || parent == None) {
      break;
    }
    topLevel_ = parent;
  }
  XSelectInput(x, topLevel_, StructureNotifyMask);
  display_.sync();
}

std::optional<double> WindowLeaving::waitUntilGone(std::chrono::steady_clock::time_point since,
                                                   std::chrono::milliseconds timeout) {
  Display* x = display_.native();
  // Counted from `since`, so time spent before this call uses up the timeout.
  const auto deadline = since + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    while (XPending(x) > 0) {
      XEvent event;
      XNextEvent(x, &event);
      if ((event.type == UnmapNotify && event.xunmap.window == topLevel_) ||
          (event.type == DestroyNotify && event.xdestroywindow.window == topLevel_)) {
        return msSince(since);
      }
    }
    pollfd connection{ConnectionNumber(x), POLLIN, 0};
    // Sleeps at most 1 ms, so the deadline is checked even when no event comes.
    poll(&connection, 1, 1);
  }
  return std::nullopt;
}

}  // namespace morvane::bench
