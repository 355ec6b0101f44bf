/*
 * Holds a display scale as whole quarters, so lengths convert in integer arithmetic and the same
 * number serves as the eighths for the double-size JPEG.
 */
#include "platform/desktop/picture_scale.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace morvane::platform {
namespace {

constexpr int kEighthsInOne = 8;

int floorDivide(int dividend, int divisor) {
  const int quotient = dividend / divisor;
  // Division truncates towards zero: -1 / 5 gives 0, and as 0 * 5 exceeds -1 the result is lowered
  // to -1. The divisor must be positive.
  return quotient * divisor > dividend ? quotient - 1 : quotient;
}

}  // namespace

PictureScale PictureScale::nearest(double displayScale) {
  // The negated test also catches NaN, which fails every ordered comparison.
  if (!(displayScale >= 1.0)) {
    return one();
  }
  // Capping before the cast keeps a huge or infinite scale within int. 1.2 becomes 4.8, then 5
  // quarters.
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
  if (scale.isOne()) {
    return {picture.jpeg, kEighthsInOne};
  }
  if (picture.doubleSizeJpeg.empty()) {
    throw PlatformError(std::string(picture.name) + " has no picture at twice the size");
  }
  // The double-size picture at quarters / 2 is quarters eighths of it.
  return {picture.doubleSizeJpeg, scale.quarters()};
}

}  // namespace morvane::platform
