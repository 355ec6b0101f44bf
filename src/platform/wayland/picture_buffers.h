#pragma once

#include <array>
#include <cstddef>

#include "platform/desktop/jpeg_decoder.h"

struct wl_buffer;
struct wl_shm;

namespace morvane::platform::wayland {

// Two pictures in memory shared with the compositor (wl_shm), one on screen
// while the next is decoded into the other. Each holds a whole decoded
// picture; its buffer shows the top-left part the size of the window, so the
// decoder writes straight into what the compositor reads.
class PictureBuffers {
 public:
  // Throws PlatformError when the memory cannot be made or shared.
  PictureBuffers(wl_shm* shm, PictureSize picture, PictureSize window);
  ~PictureBuffers();
  PictureBuffers(const PictureBuffers&) = delete;
  PictureBuffers& operator=(const PictureBuffers&) = delete;

  PictureSize pictureSize() const { return picture_; }
  PictureSize shownSize() const { return shown_; }

  // One the compositor does not read, if any: it reads the one attached last
  // until the next is shown instead, and then releases it.
  struct Slot {
    PixelBuffer pixels;
    wl_buffer* buffer;
  };
  bool anyFree() const;
  // Marks the free one as the compositor's until it releases it.
  Slot takeFree();

 private:
  struct Part {
    wl_buffer* buffer = nullptr;
    unsigned char* pixels = nullptr;
    bool busy = false;
  };
  static void onRelease(void* part, wl_buffer* buffer);

  PictureSize picture_;
  PictureSize shown_;
  std::size_t bytes_ = 0;
  void* memory_ = nullptr;
  std::array<Part, 2> parts_{};
};

}  // namespace morvane::platform::wayland
