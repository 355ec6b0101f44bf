/*
 * Lays out one shared mapping as equal parts, each with a sharp and a soft wl_buffer over the same
 * bytes. takeFree marks a part busy and hands out its pixels with one of the two buffers, and the
 * compositor's release event clears the mark. Release events must therefore be dispatched between
 * pictures, or no part becomes free again.
 */
#include "platform/wayland/picture_buffers.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string>

namespace morvane::platform::wayland {
namespace {

constexpr int kBytesPerPixel = 4;
// XRGB8888 is a 32-bit value 0xXXRRGGBB in the machine's own byte order.
constexpr PixelOrder kXrgb8888Order =
    std::endian::native == std::endian::little ? PixelOrder::bgrx : PixelOrder::xrgb;

}  // namespace

// Both buffers of a part are registered with the part itself as data, so releasing either one
// frees the shared memory.
void PictureBuffers::onRelease(void* part, wl_buffer*) {
  static_cast<Part*>(part)->busy = false;
}

// The visible sizes are capped at the picture's size, so a picture smaller than the window gives a
// smaller buffer, not one that reads past its rows.
PictureBuffers::PictureBuffers(wl_shm* shm, PictureSize picture, PictureSize window, Soft soft)
    : picture_(picture),
      shown_{std::min(picture.width, window.width), std::min(picture.height, window.height)},
      soft_{soft.picture,
            {std::min(soft.picture.width, soft.shown.width),
             std::min(soft.picture.height, soft.shown.height)}} {
  const int pitch = picture.width * kBytesPerPixel;
  // A part must fit the larger of the two pictures. A sharp 1000 x 700 with a soft 500 x 350 needs
  // max(2,800,000, 700,000) bytes, so the second part starts at 2,800,000 and the mapping takes
  // 5,600,000.
  const std::size_t partBytes =
      std::max(static_cast<std::size_t>(pitch) * picture.height,
               static_cast<std::size_t>(soft.picture.width) * kBytesPerPixel * soft.picture.height);
  bytes_ = partBytes * parts_.size();
  const int fd = memfd_create("morvane-pictures", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes_)) != 0) {
    // Saved first because close may overwrite errno. The descriptor is closed by hand since the
    // destructor does not run when the constructor throws.
    const int error = errno;
    if (fd >= 0) {
      close(fd);
    }
    throw PlatformError("cannot make memory for the pictures: " +
                        std::string(std::strerror(error)));
  }
  memory_ = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory_ == MAP_FAILED) {
    const int error = errno;
    close(fd);
    throw PlatformError("cannot map memory for the pictures: " + std::string(std::strerror(error)));
  }
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes_));
  // libwayland duplicates the descriptor when it queues the pool request, and the mapping stays
  // valid without it.
  close(fd);
  static const wl_buffer_listener listener = {onRelease};
  for (std::size_t i = 0; i < parts_.size(); ++i) {
    Part& part = parts_[i];
    part.pixels = static_cast<unsigned char*>(memory_) + i * partBytes;
    // A window-sized view, with the picture's pitch, into memory that holds
    // the whole decoded picture: the rest of each decoded row is skipped.
    part.buffer =
        wl_shm_pool_create_buffer(pool, static_cast<std::int32_t>(i * partBytes), shown_.width,
                                  shown_.height, pitch, WL_SHM_FORMAT_XRGB8888);
    // The address of part stays valid because parts_ is an array inside an object that cannot be
    // copied.
    wl_buffer_add_listener(part.buffer, &listener, &part);
    part.softBuffer = wl_shm_pool_create_buffer(
        pool, static_cast<std::int32_t>(i * partBytes), soft_.shown.width, soft_.shown.height,
        soft_.picture.width * kBytesPerPixel, WL_SHM_FORMAT_XRGB8888);
    wl_buffer_add_listener(part.softBuffer, &listener, &part);
  }
  // The buffers keep the memory shared; the pool is needed no longer.
  wl_shm_pool_destroy(pool);
}

PictureBuffers::~PictureBuffers() {
  for (Part& part : parts_) {
    wl_buffer_destroy(part.buffer);
    wl_buffer_destroy(part.softBuffer);
  }
  // Unmaps only this process's view, so it comes after the last use of the pixels here.
  munmap(memory_, bytes_);
}

bool PictureBuffers::anyFree() const {
  return std::ranges::any_of(parts_, [](const Part& part) { return !part.busy; });
}

// Call only after anyFree() has returned true, because the search result is used unchecked. The
// part counts as busy from here on, before its buffer is even attached.
PictureBuffers::Slot PictureBuffers::takeFree(bool soft) {
  const auto part = std::ranges::find_if(parts_, [](const Part& p) { return !p.busy; });
  part->busy = true;
  if (soft) {
    // The soft picture starts at the same address but has its own shorter rows, so its pitch must
    // match the one its buffer was created with.
    return {{part->pixels, soft_.picture, soft_.picture.width * kBytesPerPixel, kXrgb8888Order},
            part->softBuffer};
  }
  return {{part->pixels, picture_, picture_.width * kBytesPerPixel, kXrgb8888Order}, part->buffer};
}

}  // namespace morvane::platform::wayland
