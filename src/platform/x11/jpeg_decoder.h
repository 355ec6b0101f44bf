#pragma once

#include <memory>
#include <vector>

#include "platform/window.h"

namespace morvane::platform {

// Decodes one picture at a time into a buffer that is reused, so showing a
// frame allocates nothing once the first one is decoded.
class JpegDecoder {
 public:
  // 32 bits a pixel: blue, green, red and an unused byte, in memory order.
  struct Pixels {
    const unsigned char* data;
    int width;
    int height;
    int pitch;
  };

  JpegDecoder();
  ~JpegDecoder();
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;

  // Throws PlatformError naming the picture when it does not decode.
  Pixels decode(const EncodedPicture& picture);

 private:
  struct HandleDeleter {
    void operator()(void* handle) const;
  };
  std::unique_ptr<void, HandleDeleter> handle_;
  std::vector<unsigned char> buffer_;
};

}  // namespace morvane::platform
