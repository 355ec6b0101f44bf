#include "platform/desktop/picture_scale.h"

#include <algorithm>
#include <cmath>

namespace morvane::platform {
namespace {

// The largest factor the JPEG decoder scales by while decoding: two.
constexpr int kMaxEighths = 16;

int floorDivide(int dividend, int divisor) {
  const int quotient = dividend / divisor;
  return quotient * divisor > dividend ? quotient - 1 : quotient;
}

}  // namespace

PictureScale PictureScale::nearest(double displayScale) {
  if (!(displayScale >= 1.0)) {
    return one();
  }
  const double quarters = std::round(std::min(displayScale, 4.0) * kQuartersInOne);
  return PictureScale(std::clamp(static_cast<int>(quarters), kQuartersInOne, kMaxQuarters));
}

int PictureScale::toDevice(int logicalPixels) const {
  return floorDivide(logicalPixels * quarters_ + kQuartersInOne / 2, kQuartersInOne);
}

int PictureScale::toLogical(int devicePixel) const {
  return floorDivide(devicePixel * kQuartersInOne, quarters_);
}

float PictureScale::toLogicalPosition(int devicePixel) const {
  return static_cast<float>(static_cast<double>(devicePixel) * kQuartersInOne / quarters_);
}

JpegToDecode jpegToDecode(const EncodedPicture& picture, PictureScale scale) {
  // The double-size picture at quarters / 2 is quarters eighths of it.
  if (scale.isOne() || picture.doubleSizeJpeg.empty()) {
    return {picture.jpeg, std::min(2 * scale.quarters(), kMaxEighths)};
  }
  return {picture.doubleSizeJpeg, scale.quarters()};
}

}  // namespace morvane::platform
