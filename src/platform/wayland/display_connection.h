#pragma once

#include <memory>
#include <optional>
#include <string>

struct wl_display;

namespace morvane::platform::wayland {

// The connection to the compositor WAYLAND_DISPLAY names. libwayland's own
// messages are kept from stderr: the program says what went wrong in one line.
class DisplayConnection {
 public:
  struct Attempt {
    std::unique_ptr<DisplayConnection> connection;
    // Why there is none, when WAYLAND_DISPLAY names a compositor that does not answer.
    std::optional<std::string> failure;
  };

  // The compositor WAYLAND_DISPLAY names, if it is set and the compositor answers.
  static Attempt tryOpen();
  // The same, or PlatformError saying why not.
  static std::unique_ptr<DisplayConnection> open();

  ~DisplayConnection();
  DisplayConnection(const DisplayConnection&) = delete;
  DisplayConnection& operator=(const DisplayConnection&) = delete;

  wl_display* get() const { return display_; }

  // Sends what is buffered; false when the socket takes no more for now.
  // Throws PlatformError when the connection is lost.
  bool flush();
  // Reads what has arrived, without waiting, and calls the listeners of every
  // event queued. Throws PlatformError when the connection is lost.
  void dispatchArrived();
  // Waits until the compositor sends something, the socket takes more when
  // `flushPending`, or `timeoutNs` (negative: no limit) passes.
  void wait(long long timeoutNs, bool flushPending);

  // Why the connection can no longer be used, as one line.
  [[noreturn]] void throwLost() const;

 private:
  DisplayConnection(wl_display* display, std::string name);

  wl_display* display_;
  std::string name_;
};

}  // namespace morvane::platform::wayland
