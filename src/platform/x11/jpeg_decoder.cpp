/*
 * Decompresses JPEG pictures with TurboJPEG. One handle, made at construction, serves each decode:
 * the header gives the size, the buffer is fitted to it, and the pixels are written there.
 */
#include "platform/x11/jpeg_decoder.h"

#include <turbojpeg.h>

#include <string>

namespace morvane::platform {
namespace {

constexpr int kBytesPerPixel = 4;

std::string failure(const EncodedPicture& picture, void* handle) {
  return std::string(picture.name) + " does not decode: " + tjGetErrorStr2(handle);
}

}  // namespace

void JpegDecoder::HandleDeleter::operator()(void* handle) const {
  tjDestroy(handle);
}

JpegDecoder::JpegDecoder() : handle_(tjInitDecompress()) {
  // Without a handle there is none to ask, so the error text is fetched with null.
  if (!handle_) {
    throw PlatformError(std::string("cannot start the JPEG decoder: ") + tjGetErrorStr2(nullptr));
  }
}

JpegDecoder::~JpegDecoder() = default;

JpegDecoder::Pixels JpegDecoder::decode(const EncodedPicture& picture) {
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colorspace = 0;
  if (tjDecompressHeader3(handle_.get(), picture.jpeg.data(), picture.jpeg.size(), &width, &height,
                          &subsampling, &colorspace) != 0) {
    throw PlatformError(failure(picture, handle_.get()));
  }
  // Rows follow each other without padding: 640 by 480 pixels give a pitch of 2560 and 1228800
  // bytes.
  const int pitch = width * kBytesPerPixel;
  buffer_.resize(static_cast<std::size_t>(pitch) * height);
  if (tjDecompress2(handle_.get(), picture.jpeg.data(), picture.jpeg.size(), buffer_.data(), width,
                    pitch, height, TJPF_BGRX, 0) != 0) {
    throw PlatformError(failure(picture, handle_.get()));
  }
  // Points into the decoder's own buffer, so the next decode overwrites or moves these pixels.
  return {buffer_.data(), width, height, pitch};
}

}  // namespace morvane::platform
