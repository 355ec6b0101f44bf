/*
 * Measures and decodes JPEG pictures through one TurboJPEG handle that lives as long as the
 * decoder. Both operations take their source and scale from jpegToDecode(), so a buffer made to
 * the size sizeOf() returns is one decodeInto() accepts. Failures leave as PlatformError with the
 * library's own text.
 */
#include "platform/desktop/jpeg_decoder.h"

#include <turbojpeg.h>

#include <string>

namespace morvane::platform {
namespace {

int turboJpegFormat(PixelOrder order) {
  switch (order) {
    case PixelOrder::bgrx:
      return TJPF_BGRX;
    case PixelOrder::rgbx:
      return TJPF_RGBX;
    case PixelOrder::xrgb:
      return TJPF_XRGB;
    case PixelOrder::xbgr:
      return TJPF_XBGR;
  }
  return TJPF_BGRX;
}

PlatformError failure(const EncodedPicture& picture, void* handle) {
  // The text belongs to the handle's latest error, so it is read before the handle is used again.
  return PlatformError(std::string(picture.name) + " does not decode: " + tjGetErrorStr2(handle));
}

}  // namespace

void JpegDecoder::HandleDeleter::operator()(void* handle) const {
  tjDestroy(handle);
}

JpegDecoder::JpegDecoder() : handle_(tjInitDecompress()) {
  if (!handle_) {
    // There is no handle to ask yet; null asks for the library's global error.
    throw PlatformError(std::string("cannot start the JPEG decoder: ") + tjGetErrorStr2(nullptr));
  }
}

JpegDecoder::~JpegDecoder() = default;

PictureSize JpegDecoder::sizeOf(const EncodedPicture& picture, PictureScale scale) {
  const JpegToDecode source = jpegToDecode(picture, scale);
  PictureSize size{};
  int subsampling = 0;
  int colorspace = 0;
  if (tjDecompressHeader3(handle_.get(), source.jpeg.data(), source.jpeg.size(), &size.width,
                          &size.height, &subsampling, &colorspace) != 0) {
    throw failure(picture, handle_.get());
  }
  // The decoder rounds a scaled length up, as TJSCALED does.
  constexpr int kEighths = 8;
  // Adding 7 before dividing rounds up: 101 pixels at 5 eighths is 505, and (505 + 7) / 8 gives 64
  // where plain division gives 63.
  return {(size.width * source.eighths + kEighths - 1) / kEighths,
          (size.height * source.eighths + kEighths - 1) / kEighths};
}

void JpegDecoder::decodeInto(const EncodedPicture& picture, PictureScale scale,
                             const PixelBuffer& buffer) {
  // TurboJPEG treats the wanted size as an upper bound and would quietly choose a smaller scale
  // for a smaller buffer, so a mismatch is refused here.
  if (sizeOf(picture, scale) != buffer.size) {
    throw PlatformError(std::string(picture.name) + " does not fit the buffer it is decoded into");
  }
  // Given the scaled size, the decoder scales to it while it decodes.
  const JpegToDecode source = jpegToDecode(picture, scale);
  if (tjDecompress2(handle_.get(), source.jpeg.data(), source.jpeg.size(), buffer.data,
                    buffer.size.width, buffer.pitch, buffer.size.height,
                    turboJpegFormat(buffer.order), 0) != 0) {
    throw failure(picture, handle_.get());
  }
}

}  // namespace morvane::platform
