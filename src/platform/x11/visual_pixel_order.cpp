#include "platform/x11/visual_pixel_order.h"

namespace morvane::platform::x11 {
namespace {

constexpr unsigned long kHighChannel = 0xFF0000;
constexpr unsigned long kMiddleChannel = 0x00FF00;
constexpr unsigned long kLowChannel = 0x0000FF;

}  // namespace

std::optional<PixelOrder> pixelOrderOf(const VisualFormat& format) {
  if (format.bitsPerPixel != 32 || format.greenMask != kMiddleChannel) {
    return std::nullopt;
  }
  // A pixel value 0x00RRGGBB lies in memory as B, G, R, X when its least
  // significant byte comes first, and as X, R, G, B otherwise.
  if (format.redMask == kHighChannel && format.blueMask == kLowChannel) {
    return format.mostSignificantByteFirst ? PixelOrder::xrgb : PixelOrder::bgrx;
  }
  if (format.redMask == kLowChannel && format.blueMask == kHighChannel) {
    return format.mostSignificantByteFirst ? PixelOrder::xbgr : PixelOrder::rgbx;
  }
  return std::nullopt;
}

}  // namespace morvane::platform::x11
