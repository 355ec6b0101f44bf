#pragma once

#include <functional>
#include <string>

// Xlib's Display, kept out of callers' headers.
struct _XDisplay;

namespace morvane::platform::x11 {

// The connection to the X server. Opening it installs error handlers of the
// program's own: Xlib's would print several lines of their own, or none.
// From then on a lost connection or a refused request ends the program at
// once with one line on stderr and status 1, wherever Xlib notices it.
class DisplayConnection {
 public:
  // Opens the display DISPLAY names; throws PlatformError naming it when it
  // cannot, or saying that DISPLAY is not set when it is unset or empty.
  DisplayConnection();
  ~DisplayConnection();
  DisplayConnection(const DisplayConnection&) = delete;
  DisplayConnection& operator=(const DisplayConnection&) = delete;

  _XDisplay* get() const { return display_; }
  // Whether the server runs on this machine, so that it can share memory with us.
  bool isLocal() const;

 private:
  _XDisplay* display_;
};

// Makes the requests that `send` makes and waits for the server's answer:
// true if it refused any of them. Those refusals do not end the program: the
// requests have a fallback.
bool refusesAny(_XDisplay* display, const std::function<void()>& send);

// The display's name as it can stand in one line of text: quoted, control
// characters escaped, and cut short when it is very long.
std::string printableDisplayName(const char* name);

}  // namespace morvane::platform::x11
