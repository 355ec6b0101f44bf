/*
 * Copies a region of a compositor's output into packed RGB over one Wayland connection that is
 * kept between reads. The constructor binds the shared memory, output and screen copy globals, and
 * each grab then makes a frame, learns which buffer the compositor wants, supplies it and waits
 * for it to be filled. The listeners run only inside the roundtrip and dispatch calls, on the
 * calling thread, and write into structs on the caller's stack.
 */
#include "support/screen_copy.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstring>
#include <stdexcept>
#include <string_view>

#include "wlr-screencopy-unstable-v1-client-protocol.h"

namespace morvane::testing {

namespace {

struct Globals {
  wl_shm* shm = nullptr;
  wl_output* output = nullptr;
  zwlr_screencopy_manager_v1* manager = nullptr;
};

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t) {
  auto& globals = *static_cast<Globals*>(data);
  const std::string_view offered = interface;
  if (offered == wl_shm_interface.name) {
    globals.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (offered == wl_output_interface.name && globals.output == nullptr) {
    globals.output =
        static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
  } else if (offered == zwlr_screencopy_manager_v1_interface.name) {
    globals.manager = static_cast<zwlr_screencopy_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, 1));
  }
}

void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}

// One copy: the buffer the compositor asks for, then whether it filled it.
struct Copy {
  std::uint32_t format = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t stride = 0;
  bool bufferKnown = false;
  bool yInverted = false;
  bool ready = false;
  bool failed = false;
};

// The entries follow the protocol's event order: buffer, flags, ready, failed. The manager is
// bound at version 1, whose frames send no other events, so the entries for later versions can
// stay null.
const zwlr_screencopy_frame_v1_listener kFrameListener = {
    [](void* data, zwlr_screencopy_frame_v1*, std::uint32_t format, std::uint32_t width,
       std::uint32_t height, std::uint32_t stride) {
      auto& copy = *static_cast<Copy*>(data);
      copy = {format, width, height, stride, true, false, false, false};
    },
    [](void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags) {
      static_cast<Copy*>(data)->yInverted = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
    },
    [](void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {
      static_cast<Copy*>(data)->ready = true;
    },
    [](void* data, zwlr_screencopy_frame_v1*) { static_cast<Copy*>(data)->failed = true; },
};

}  // namespace

ScreenCopy::ScreenCopy(const std::string& socketPath) {
  display_ = wl_display_connect(socketPath.c_str());
  if (display_ == nullptr) {
    throw std::runtime_error("cannot connect to the compositor at " + socketPath);
  }
  Globals globals;
  const wl_registry_listener listener = {onGlobal, onGlobalRemove};
  wl_registry* registry = wl_display_get_registry(display_);
  wl_registry_add_listener(registry, &listener, &globals);
  // The roundtrip returns once the compositor has answered everything sent before it, so the
  // globals it offers have reached onGlobal by then. The registry is destroyed straight after,
  // because its listener and data are locals of this constructor.
  wl_display_roundtrip(display_);
  wl_registry_destroy(registry);
  shm_ = globals.shm;
  output_ = globals.output;
  manager_ = globals.manager;
  if (shm_ == nullptr || output_ == nullptr || manager_ == nullptr) {
    // A constructor that throws never gets its destructor run, so the connection is closed here.
    wl_display_disconnect(display_);
    throw std::runtime_error("the compositor offers no screen copies of an output");
  }
}

// The proxies belong to the connection and have to go before it is closed.
ScreenCopy::~ScreenCopy() {
  zwlr_screencopy_manager_v1_destroy(manager_);
  wl_output_destroy(output_);
  wl_shm_destroy(shm_);
  wl_display_disconnect(display_);
}

RgbImage ScreenCopy::grab(const Region& region) {
  Copy copy;
  zwlr_screencopy_frame_v1* frame = zwlr_screencopy_manager_v1_capture_output_region(
      manager_, 0, output_, region.x, region.y, region.width, region.height);
  zwlr_screencopy_frame_v1_add_listener(frame, &kFrameListener, &copy);
  while (!copy.bufferKnown && !copy.failed && wl_display_dispatch(display_) >= 0) {
  }
  // The format names give the channels from the highest bits of a little-endian word down, so
  // memory holds them the other way round: XBGR8888 is R, G, B, X in bytes, and XRGB8888 is B, G,
  // R, X.
  const bool redFirst =
      copy.format == WL_SHM_FORMAT_XBGR8888 || copy.format == WL_SHM_FORMAT_ABGR8888;
  const bool blueFirst =
      copy.format == WL_SHM_FORMAT_XRGB8888 || copy.format == WL_SHM_FORMAT_ARGB8888;
  if (copy.failed || (!redFirst && !blueFirst)) {
    zwlr_screencopy_frame_v1_destroy(frame);
    throw std::runtime_error("the compositor cannot copy the screen into a 32-bit buffer");
  }
  // The stride is the compositor's and may exceed width * 4. With a stride of 5120 and 1024 rows
  // this is 5,242,880 bytes.
  const std::size_t bytes = static_cast<std::size_t>(copy.stride) * copy.height;
  const int fd = memfd_create("screen-copy", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    throw std::runtime_error("cannot make memory for a screen copy");
  }
  void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(bytes));
  // The mapping and the queued pool request each keep their own reference to the memory, so this
  // descriptor is no longer needed.
  close(fd);
  wl_buffer* buffer = wl_shm_pool_create_buffer(
      pool, 0, static_cast<std::int32_t>(copy.width), static_cast<std::int32_t>(copy.height),
      static_cast<std::int32_t>(copy.stride), copy.format);
  // The buffer keeps the pool's memory alive after the pool object is gone.
  wl_shm_pool_destroy(pool);
  zwlr_screencopy_frame_v1_copy(frame, buffer);
  while (!copy.ready && !copy.failed && wl_display_dispatch(display_) >= 0) {
  }
  RgbImage image{static_cast<int>(copy.width), static_cast<int>(copy.height), {}};
  if (copy.ready) {
    image.rgb.resize(static_cast<std::size_t>(copy.width) * copy.height * 3);
    for (std::uint32_t y = 0; y < copy.height; ++y) {
      // An inverted copy has its bottom row first: with 100 rows, output row 0 comes from row 99
      // of the buffer.
      const std::uint32_t from = copy.yInverted ? copy.height - 1 - y : y;
      const auto* in = static_cast<const std::uint8_t*>(pixels) + from * copy.stride;
      std::uint8_t* out = image.rgb.data() + static_cast<std::size_t>(y) * copy.width * 3;
      for (std::uint32_t x = 0; x < copy.width; ++x, in += 4, out += 3) {
        // The fourth byte is dropped. In a blue-first buffer the bytes 10, 20, 30, 255 become R
        // 30, G 20, B 10.
        out[0] = redFirst ? in[0] : in[2];
        out[1] = in[1];
        out[2] = redFirst ? in[2] : in[0];
      }
    }
  }
  wl_buffer_destroy(buffer);
  munmap(pixels, bytes);
  zwlr_screencopy_frame_v1_destroy(frame);
  if (!copy.ready) {
    throw std::runtime_error("the compositor did not copy the screen");
  }
  return image;
}

}  // namespace morvane::testing
