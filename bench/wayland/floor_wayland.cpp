// The least a Wayland client can do to show a frame: decode one JPEG with TurboJPEG into a wl_shm
// buffer, make an xdg-shell toplevel of the program's fixed size with the compositor's
// decorations, and attach the buffer once the compositor has configured it. Its time to first
// frame is the floor the Wayland benchmark compares the program against. Runs until killed.
//
// Usage: morvane_wayland_floor FRAME.jpg
#include <sys/mman.h>
#include <turbojpeg.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <string_view>

#include "floor_frame_file.h"
#include "program_window.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

using morvane::bench::kProgramHeight;
using morvane::bench::kProgramWidth;

namespace {

// What the registry offered, plus the one flag the event callbacks hand back to main. A pointer
// stays null when the compositor does not announce that interface.
struct Client {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* shell = nullptr;
  zxdg_decoration_manager_v1* decorations = nullptr;
  // Set by onConfigure and not cleared again, so later configures leave it true.
  bool configured = false;
};

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t) {
  // Called once for each global the compositor announces. The interface string picks the field,
  // while the numeric `name` is what the bind request needs.
  auto& client = *static_cast<Client*>(data);
  const std::string_view offered = interface;
  if (offered == wl_compositor_interface.name) {
    // Version 4 is the first whose surfaces accept wl_surface_damage_buffer, which main uses for
    // the frame.
    client.compositor =
        static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
  } else if (offered == wl_shm_interface.name) {
    client.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (offered == xdg_wm_base_interface.name) {
    client.shell =
        static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
  } else if (offered == zxdg_decoration_manager_v1_interface.name) {
    client.decorations = static_cast<zxdg_decoration_manager_v1*>(
        wl_registry_bind(registry, name, &zxdg_decoration_manager_v1_interface, 1));
  }
}

void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}

void onPing(void*, xdg_wm_base* shell, std::uint32_t serial) {
  // The serial must come back unchanged. A compositor may treat a client that does not answer as
  // hung.
  xdg_wm_base_pong(shell, serial);
}

void onConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
  // xdg-shell wants the configure acknowledged before the commit that carries the first buffer, so
  // this precedes the flag that lets main attach it.
  xdg_surface_ack_configure(surface, serial);
  static_cast<Client*>(data)->configured = true;
}

// The suggested size is ignored because the buffer has one fixed size.
void onToplevelConfigure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}
void onClose(void*, xdg_toplevel*) {}
// This event and the next came with later versions of xdg_wm_base than the version 1 bound above.
// Their slots in the listener are filled all the same.
void onConfigureBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void onWmCapabilities(void*, xdg_toplevel*, wl_array*) {}

}  // namespace

int main(int argc, char** argv) {
  const auto jpeg = morvane::bench::floorFrameFile(argc, argv);
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "morvane_wayland_floor: no compositor\n");
    return 1;
  }
  // The listeners keep pointers to this object and to the listener structs, so all of them live in
  // main until it returns.
  Client client;
  const wl_registry_listener registryListener = {onGlobal, onGlobalRemove};
  wl_registry_add_listener(wl_display_get_registry(display), &registryListener, &client);
  // Blocks until the compositor has handled the registry request, by which time onGlobal has seen
  // the initial globals and the null checks below mean something.
  wl_display_roundtrip(display);
  if (client.compositor == nullptr || client.shm == nullptr || client.shell == nullptr) {
    std::fprintf(stderr, "morvane_wayland_floor: no wl_compositor, wl_shm or xdg_wm_base\n");
    return 1;
  }
  const xdg_wm_base_listener shellListener = {onPing};
  xdg_wm_base_add_listener(client.shell, &shellListener, nullptr);
  wl_surface* surface = wl_compositor_create_surface(client.compositor);
  xdg_surface* xdgSurface = xdg_wm_base_get_xdg_surface(client.shell, surface);
  const xdg_surface_listener surfaceListener = {onConfigure};
  xdg_surface_add_listener(xdgSurface, &surfaceListener, &client);
  xdg_toplevel* toplevel = xdg_surface_get_toplevel(xdgSurface);
  const xdg_toplevel_listener toplevelListener = {onToplevelConfigure, onClose, onConfigureBounds,
                                                  onWmCapabilities};
  xdg_toplevel_add_listener(toplevel, &toplevelListener, nullptr);
  xdg_toplevel_set_title(toplevel, "morvane floor");
  xdg_toplevel_set_app_id(toplevel, "morvane-floor");
  // Equal minimum and maximum sizes tell the compositor that the window is not resizable.
  xdg_toplevel_set_min_size(toplevel, kProgramWidth, kProgramHeight);
  xdg_toplevel_set_max_size(toplevel, kProgramWidth, kProgramHeight);
  // Decorations are optional, unlike the three globals checked above: without the manager the
  // window is shown with no request for a frame.
  if (client.decorations != nullptr) {
    zxdg_toplevel_decoration_v1_set_mode(
        zxdg_decoration_manager_v1_get_toplevel_decoration(client.decorations, toplevel),
        ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
  }
  // This commit has no buffer on purpose. It asks for the first configure, and attaching a buffer
  // before that is a protocol error.
  wl_surface_commit(surface);

  // Decoded while the compositor answers with its first configure.
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colorspace = 0;
  tjhandle decoder = tjInitDecompress();
  if (tjDecompressHeader3(decoder, jpeg.data(), jpeg.size(), &width, &height, &subsampling,
                          &colorspace) != 0) {
    std::fprintf(stderr, "morvane_wayland_floor: %s does not decode\n", argv[1]);
    return 1;
  }
  // Four bytes a pixel with no row padding: a picture 640 wide and 480 high has a pitch of 2560
  // and takes 1228800 bytes.
  const int pitch = width * 4;
  const auto bytes = static_cast<std::size_t>(pitch) * height;
  const int fd = memfd_create("floor", MFD_CLOEXEC);
  // A new memfd is empty, so it must be given its length before the mapping is written to.
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    return 1;
  }
  auto* pixels =
      static_cast<unsigned char*>(mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  // TJPF_BGRX writes blue, green, red and a filler byte, which is how XRGB8888, a little-endian
  // 32-bit word, lies in memory. The pixels need no conversion.
  tjDecompress2(decoder, jpeg.data(), jpeg.size(), pixels, width, pitch, height, TJPF_BGRX, 0);
  wl_shm_pool* pool = wl_shm_create_pool(client.shm, fd, static_cast<std::int32_t>(bytes));
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, kProgramWidth, kProgramHeight, pitch,
                                                WL_SHM_FORMAT_XRGB8888);

  // Each dispatch sends queued requests, then blocks for events and runs their callbacks. A
  // negative result means the connection failed, which ends the wait too.
  while (!client.configured && wl_display_dispatch(display) >= 0) {
  }
  wl_surface_attach(surface, buffer, 0, 0);
  wl_surface_damage_buffer(surface, 0, 0, kProgramWidth, kProgramHeight);
  // Attach and damage are only pending state until this commit applies them together and gives the
  // window its first picture.
  wl_surface_commit(surface);
  // Keeps the window up and the pings answered until the connection fails.
  while (wl_display_dispatch(display) >= 0) {
  }
  return 0;
}
