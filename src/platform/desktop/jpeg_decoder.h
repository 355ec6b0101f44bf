#pragma once

#include <memory>

#include "platform/desktop/picture_scale.h"
#include "platform/desktop/pixel_order.h"
#include "platform/window.h"

namespace morvane::platform {

struct PictureSize {
  int width;
  int height;
  bool operator==(const PictureSize&) const = default;
};

// Where decoded pixels go: `pitch` bytes a row, 32 bits a pixel.
struct PixelBuffer {
  unsigned char* data;
  PictureSize size;
  int pitch;
  PixelOrder order;
};

// TurboJPEG, decoding straight into the buffer the window system reads from.
class JpegDecoder {
 public:
  JpegDecoder();
  ~JpegDecoder();
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;

  // Both throw PlatformError naming the picture when it does not decode.
  // The size of `picture` decoded for a window at `scale` (jpegToDecode).
  PictureSize sizeOf(const EncodedPicture& picture, PictureScale scale);
  // The buffer must be of that size.
  void decodeInto(const EncodedPicture& picture, PictureScale scale, const PixelBuffer& buffer);

 private:
  struct HandleDeleter {
    void operator()(void* handle) const;
  };
  std::unique_ptr<void, HandleDeleter> handle_;
};

}  // namespace morvane::platform
