#pragma once

#include <wincodec.h>

#include <memory>
#include <vector>

#include "platform/desktop/picture_scale.h"
#include "platform/window.h"

namespace morvane::platform {

struct ComRelease {
  void operator()(IUnknown* object) const { object->Release(); }
};
// Owns one reference to a COM object.
template <class Interface>
using ComPointer = std::unique_ptr<Interface, ComRelease>;

// A decoded picture as a 24-bit DIB holds it: blue, green, red, top row first,
// each row padded to a multiple of four bytes.
struct DecodedPicture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;
};

// Decodes pictures with the Windows Imaging Component. Joins this thread to a
// COM apartment for as long as it lives, as WIC needs.
class WicDecoder {
 public:
  // Throws PlatformError when WIC is not there.
  WicDecoder();
  ~WicDecoder();
  WicDecoder(const WicDecoder&) = delete;
  WicDecoder& operator=(const WicDecoder&) = delete;

  // Decodes `picture` for a window at `scale` (jpegToDecode) into `into`, whose pixels are
  // written over where the size is the same. Throws PlatformError naming the picture when it
  // does not decode.
  void decodeInto(const EncodedPicture& picture, PictureScale scale, DecodedPicture& into) const;

 private:
  bool comJoined_ = false;
  ComPointer<IWICImagingFactory> factory_;
};

}  // namespace morvane::platform
