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
// decoder writes straight into what the compositor reads. Each may also hold
// a soft picture, smaller, in the same memory, with a buffer of its own.
class PictureBuffers {
 public:
  // A soft picture of `softPicture`'s size, whose buffer shows its top-left `softShown`.
  struct Soft {
    PictureSize picture;
    PictureSize shown;
  };
  // Throws PlatformError when the memory cannot be made or shared.
  PictureBuffers(wl_shm* shm, PictureSize picture, PictureSize window, Soft soft);
  ~PictureBuffers();
  PictureBuffers(const PictureBuffers&) = delete;
  PictureBuffers& operator=(const PictureBuffers&) = delete;

  PictureSize pictureSize() const { return picture_; }
  PictureSize shownSize(bool soft) const { return soft ? soft_.shown : shown_; }

  // One the compositor does not read, if any: it reads the one attached last
  // until the next is shown instead, and then releases it.
  struct Slot {
    PixelBuffer pixels;
    wl_buffer* buffer;
  };
  bool anyFree() const;
  // Marks the free one as the compositor's until it releases it; the soft
  // picture's pixels and buffer, or the whole one's.
  Slot takeFree(bool soft);

 private:
  struct Part {
    wl_buffer* buffer = nullptr;
    wl_buffer* softBuffer = nullptr;
    unsigned char* pixels = nullptr;
    bool busy = false;
  };
  static void onRelease(void* part, wl_buffer* buffer);

  PictureSize picture_;
  PictureSize shown_;
  Soft soft_;
  std::size_t bytes_ = 0;
  void* memory_ = nullptr;
  std::array<Part, 2> parts_{};
};

}  // namespace morvane::platform::wayland
