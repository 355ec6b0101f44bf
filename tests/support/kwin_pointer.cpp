// A pointer for a headless KWin, which has no input devices of its own: KWin's fake input, the
// way its remote desktop and input tools drive the pointer, so that a window sees the moves and
// presses a person's mouse would make. Reads one command a line from the named pipe it is given:
// "move X Y" (logical pixels of the screen, fractions kept), "press" or "release" of the left
// button; answers "done" on stdout once KWin has taken each, after "ready" once it takes any.
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "fake-input-client-protocol.h"

namespace {

// pointer_motion_absolute came with version 3.
constexpr std::uint32_t kFakeInputVersion = 3;
constexpr std::uint32_t kPressed = 1;
constexpr std::uint32_t kReleased = 0;

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
  auto& input = *static_cast<org_kde_kwin_fake_input**>(data);
  if (std::string_view(interface) == org_kde_kwin_fake_input_interface.name && input == nullptr &&
      version >= kFakeInputVersion) {
    input = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, kFakeInputVersion));
  }
}

void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}

int fail(const std::string& message) {
  std::fprintf(stderr, "kwin pointer: %s\n", message.c_str());
  return 1;
}

bool perform(org_kde_kwin_fake_input* input, const std::string& line) {
  std::istringstream command(line);
  std::string verb;
  command >> verb;
  double x = 0;
  double y = 0;
  if (verb == "move" && command >> x >> y) {
    org_kde_kwin_fake_input_pointer_motion_absolute(input, wl_fixed_from_double(x),
                                                    wl_fixed_from_double(y));
  } else if (verb == "press" || verb == "release") {
    org_kde_kwin_fake_input_button(input, BTN_LEFT, verb == "press" ? kPressed : kReleased);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    return fail("usage: morvane_kwin_pointer COMMAND-PIPE");
  }
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    return fail("cannot connect to the compositor");
  }
  org_kde_kwin_fake_input* input = nullptr;
  const wl_registry_listener listener = {onGlobal, onGlobalRemove};
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &listener, &input);
  wl_display_roundtrip(display);
  if (input == nullptr) {
    return fail("the compositor offers no org_kde_kwin_fake_input of version 3");
  }
  // KWin takes a client's fake input only once it has said who it is.
  org_kde_kwin_fake_input_authenticate(input, "morvane tests", "drives the window under test");
  if (wl_display_roundtrip(display) < 0) {
    return fail("the compositor did not take the pointer");
  }
  std::puts("ready");
  std::fflush(stdout);
  std::ifstream commands(argv[1]);
  for (std::string line; std::getline(commands, line);) {
    if (!perform(input, line)) {
      return fail("no such command: " + line);
    }
    if (wl_display_roundtrip(display) < 0) {
      return fail("lost the compositor");
    }
    std::puts("done");
    std::fflush(stdout);
  }
  org_kde_kwin_fake_input_destroy(input);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return 0;
}
