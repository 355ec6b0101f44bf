/*
 * Opens the Wayland connection and moves data over it without blocking, except in wait. A loop
 * flushes its requests, waits, then calls dispatchArrived, which runs the listeners; when flush
 * returns false, the next wait should be told so, to wake once the socket has room. Errors on the
 * open connection end in throwLost, which turns libwayland's error state into a PlatformError.
 */
#include "platform/wayland/display_connection.h"

#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/window.h"

namespace morvane::platform::wayland {
namespace {

constexpr std::size_t kLongestNameShown = 80;

// libwayland's messages, such as that XDG_RUNTIME_DIR is not set, go nowhere:
// whatever the program reports is its own one line.
void keepQuiet(const char*, va_list) {}

// Quotes a name for a one-line message: control bytes, line breaks among them, become '?'. A name
// of 100 bytes shows its first 80, then the closing quote and three dots.
std::string printableName(std::string_view name) {
  std::string printable = "\"";
  for (const char c : name.substr(0, kLongestNameShown)) {
    const auto byte = static_cast<unsigned char>(c);
    printable += (byte < 0x20 || byte == 0x7F) ? '?' : c;
  }
  printable += name.size() > kLongestNameShown ? "\"..." : "\"";
  return printable;
}

}  // namespace

DisplayConnection::Attempt DisplayConnection::tryOpen() {
  // Set before connecting, since the attempt itself may log.
  wl_log_set_handler_client(keepQuiet);
  // Without WAYLAND_DISPLAY libwayland would try "wayland-0": a desktop that
  // names no compositor has none for us.
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr || *name == '\0') {
    return {};
  }
  wl_display* display = wl_display_connect(name);
  if (display == nullptr) {
    // errno is saved first, because building the message may change it.
    const int error = errno;
    return {nullptr, "cannot connect to the Wayland compositor " + printableName(name) + ": " +
                         std::strerror(error)};
  }
  return {std::unique_ptr<DisplayConnection>(new DisplayConnection(display, name)), std::nullopt};
}

std::unique_ptr<DisplayConnection> DisplayConnection::open() {
  auto attempt = tryOpen();
  if (attempt.failure) {
    throw PlatformError(*attempt.failure);
  }
  // An attempt with neither failure nor connection means the variable is unset or empty.
  if (!attempt.connection) {
    throw PlatformError("no Wayland compositor: WAYLAND_DISPLAY is not set");
  }
  return std::move(attempt.connection);
}

DisplayConnection::DisplayConnection(wl_display* display, std::string name)
    : display_(display), name_(printableName(name)) {}

DisplayConnection::~DisplayConnection() {
  wl_display_disconnect(display_);
}

bool DisplayConnection::flush() {
  if (wl_display_flush(display_) >= 0) {
    return true;
  }
  if (errno == EAGAIN) {
    return false;
  }
  throwLost();
}

void DisplayConnection::dispatchArrived() {
  // libwayland refuses to prepare a read while events are still queued, so those are dispatched
  // until it agrees. From then on the prepared read must be ended exactly once, by reading or by
  // cancelling.
  while (wl_display_prepare_read(display_) != 0) {
    if (wl_display_dispatch_pending(display_) < 0) {
      throwLost();
    }
  }
  pollfd readable{wl_display_get_fd(display_), POLLIN, 0};
  if (poll(&readable, 1, 0) > 0) {
    if (wl_display_read_events(display_) < 0) {
      throwLost();
    }
  } else {
    wl_display_cancel_read(display_);
  }
  // Reading only queues events; this call runs their listeners.
  if (wl_display_dispatch_pending(display_) < 0) {
    throwLost();
  }
}

void DisplayConnection::wait(long long timeoutNs, bool flushPending) {
  pollfd connection{wl_display_get_fd(display_),
                    static_cast<short>(POLLIN | (flushPending ? POLLOUT : 0)), 0};
  // Split into seconds and nanoseconds: 1'500'000'000 becomes 1 s and 500'000'000 ns. A signal
  // ends the wait early without an error, so callers must check again what is due.
  timespec timeout{static_cast<time_t>(timeoutNs / 1'000'000'000),
                   static_cast<long>(timeoutNs % 1'000'000'000)};
  if (ppoll(&connection, 1, timeoutNs < 0 ? nullptr : &timeout, nullptr) < 0 && errno != EINTR) {
    throw PlatformError("cannot wait for the compositor: " + std::string(std::strerror(errno)));
  }
}

void DisplayConnection::throwLost() const {
  const int error = wl_display_get_error(display_);
  // EPROTO means the compositor rejected a request, and only then are there an error code and an
  // interface to report.
  if (error == EPROTO) {
    const wl_interface* interface = nullptr;
    std::uint32_t id = 0;
    const std::uint32_t code = wl_display_get_protocol_error(display_, &interface, &id);
    throw PlatformError("the compositor " + name_ + " refused the window: error " +
                        std::to_string(code) + " on " +
                        (interface != nullptr ? interface->name : "the display"));
  }
  throw PlatformError("lost the connection to the compositor " + name_);
}

}  // namespace morvane::platform::wayland
