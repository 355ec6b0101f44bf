#pragma once

#include <wincodec.h>

#include <memory>
#include <vector>

#include "platform/window.h"

namespace morvane::platform {

struct ComRelease {
  void operator()(IUnknown* object) const { object->Release(); }
};
// Owns one reference to a COM object.
template <class Interface>
using ComPointer = std::unique_ptr<Interface, ComRelease>;

// Decodes pictures with the Windows Imaging Component, one at a time into a
// buffer that is reused. Joins this thread to a COM apartment for as long as
// it lives, as WIC needs.
class WicDecoder {
 public:
  // 32 bits a pixel, top row first: blue, green, red and an unused byte, in
  // memory order, as a 32-bit DIB has them.
  struct Pixels {
    const unsigned char* data = nullptr;
    int width = 0;
    int height = 0;
  };

  // Throws PlatformError when WIC is not there.
  WicDecoder();
  ~WicDecoder();
  WicDecoder(const WicDecoder&) = delete;
  WicDecoder& operator=(const WicDecoder&) = delete;

  // Throws PlatformError naming the picture when it does not decode.
  Pixels decode(const EncodedPicture& picture);

 private:
  bool comJoined_ = false;
  ComPointer<IWICImagingFactory> factory_;
  std::vector<unsigned char> buffer_;
};

}  // namespace morvane::platform
