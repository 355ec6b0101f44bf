#include "platform/x11/display_connection.h"

#include <X11/Xlib.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/window.h"

namespace morvane::platform::x11 {
namespace {

constexpr std::size_t kLongestNameShown = 80;

// Xlib's handlers are plain functions, so what they need lives here.
std::string gDisplayName;
// While refusesAny waits, refusals of the requests from this serial on are counted.
bool gCountingRefusals = false;
unsigned long gFirstCountedRequest = 0;
int gRefusedCount = 0;

// Xlib may be in the middle of a request, holding its lock, when it calls
// these: nothing may unwind through it, so the program ends right here.
int onConnectionLost(Display*) {
  std::fprintf(stderr, "morvane: lost the connection to display %s\n", gDisplayName.c_str());
  std::_Exit(1);
}

int onRequestRefused(Display* display, XErrorEvent* error) {
  if (gCountingRefusals && error->serial >= gFirstCountedRequest) {
    ++gRefusedCount;
    return 0;
  }
  char reason[160] = {};
  XGetErrorText(display, error->error_code, reason, sizeof reason);
  std::fprintf(stderr, "morvane: the window is no longer usable: %s (request %d)\n", reason,
               error->request_code);
  std::_Exit(1);
}

}  // namespace

std::string printableDisplayName(const char* name) {
  std::string_view text = name == nullptr ? "" : name;
  const bool cut = text.size() > kLongestNameShown;
  text = text.substr(0, kLongestNameShown);
  std::string printable = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '"' || c == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      printable += escaped;
    } else {
      printable += c;
    }
  }
  printable += cut ? "\"..." : "\"";
  return printable;
}

DisplayConnection::DisplayConnection() : display_(nullptr) {
  // Xlib would only say it cannot open display "", which leaves the person
  // guessing; an empty name is no more usable than none.
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') {
    throw PlatformError("no display: DISPLAY is not set");
  }
  gDisplayName = printableDisplayName(name);
  display_ = XOpenDisplay(name);
  if (display_ == nullptr) {
    throw PlatformError("cannot open display " + gDisplayName);
  }
  // Xlib's own handlers print several lines, or exit in the middle of a
  // request; ours print one line and end the program.
  XSetIOErrorHandler(onConnectionLost);
  XSetErrorHandler(onRequestRefused);
}

DisplayConnection::~DisplayConnection() {
  XCloseDisplay(display_);
}

bool DisplayConnection::isLocal() const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  return getsockname(ConnectionNumber(display_), reinterpret_cast<sockaddr*>(&address), &length) ==
             0 &&
         address.ss_family == AF_UNIX;
}

bool refusesAny(_XDisplay* display, const std::function<void()>& send) {
  gFirstCountedRequest = NextRequest(display);
  gRefusedCount = 0;
  gCountingRefusals = true;
  send();
  XSync(display, False);
  gCountingRefusals = false;
  return gRefusedCount > 0;
}

}  // namespace morvane::platform::x11
