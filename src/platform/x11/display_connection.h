#pragma once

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
  // Opens the display DISPLAY names; throws PlatformError naming it when it cannot.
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

// While one exists, requests the server refuses are counted here instead of
// ending the program: for requests whose failure has a fallback.
class RefusedRequests {
 public:
  explicit RefusedRequests(_XDisplay* display);
  ~RefusedRequests();
  RefusedRequests(const RefusedRequests&) = delete;
  RefusedRequests& operator=(const RefusedRequests&) = delete;

  // Waits for the server to answer every request so far; true if it refused any.
  bool any();

 private:
  _XDisplay* display_;
};

// The display's name as it can stand in one line of text: quoted, control
// characters escaped, and cut short when it is very long.
std::string printableDisplayName(const char* name);

}  // namespace morvane::platform::x11
