// A keyboard and a pointer for a headless compositor's seat, which has no input devices of its
// own: without them it offers windows no wl_keyboard or wl_pointer, and neither the cursor
// commands of swaymsg nor the keys of wtype (whose own keyboard comes and goes) reach them.
// Holds both open until it is ended; says "ready" on stdout once the compositor has them.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

struct Globals {
  wl_seat* seat = nullptr;
  zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
  zwlr_virtual_pointer_manager_v1* pointers = nullptr;
};

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t) {
  auto& globals = *static_cast<Globals*>(data);
  const std::string_view offered = interface;
  if (offered == wl_seat_interface.name && globals.seat == nullptr) {
    globals.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (offered == zwp_virtual_keyboard_manager_v1_interface.name) {
    globals.keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
  } else if (offered == zwlr_virtual_pointer_manager_v1_interface.name) {
    globals.pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  }
}

void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}

int fail(const char* message) {
  std::fprintf(stderr, "seat devices: %s\n", message);
  return 1;
}

// The compositor takes a keyboard's keys only once it has a keymap: the default one.
bool giveKeymap(zwp_virtual_keyboard_v1* keyboard) {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
  char* text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
  const int fd = memfd_create("seat-devices-keymap", MFD_CLOEXEC);
  bool given = false;
  if (text != nullptr && fd >= 0) {
    const std::size_t size = std::strlen(text) + 1;
    if (write(fd, text, size) == static_cast<ssize_t>(size)) {
      zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                     static_cast<std::uint32_t>(size));
      given = true;
    }
  }
  if (fd >= 0) {
    close(fd);
  }
  std::free(text);
  xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  return given;
}

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    return fail("cannot connect to the compositor");
  }
  Globals globals;
  const wl_registry_listener listener = {onGlobal, onGlobalRemove};
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &listener, &globals);
  wl_display_roundtrip(display);
  if (globals.seat == nullptr || globals.keyboards == nullptr || globals.pointers == nullptr) {
    return fail("the compositor offers no seat, virtual keyboards or virtual pointers");
  }
  zwp_virtual_keyboard_v1* keyboard =
      zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.keyboards, globals.seat);
  zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.pointers, globals.seat);
  if (!giveKeymap(keyboard) || wl_display_roundtrip(display) < 0) {
    return fail("the compositor did not take the devices");
  }
  std::puts("ready");
  std::fflush(stdout);
  while (wl_display_dispatch(display) >= 0) {
  }
  return fail("lost the compositor");
}
