#pragma once

#include <span>

#include "platform/window.h"

namespace morvane::platform {

// How many device pixels the window gives each of its logical pixels, the display's scale as
// the window system tells it, at the nearest quarter from 1 to 4. The window is the picture
// area's logical size times this, and the picture is decoded to fill it: the double-size frame
// scaled by quarter / 2, which the JPEG decoder does by eighths as it decodes, at no cost of its
// own. A display at 1.2 is so shown at 1.25, a few pixels larger than exact and never blurred
// by a second resampling. At 1 the frame itself is shown, pixel for pixel.
class PictureScale {
 public:
  static constexpr PictureScale one() { return PictureScale(kQuartersInOne); }
  // Any display scale: below 1 (a low-density screen) or unknown (not a number) shows the
  // frame itself, at 1; above 4, as at 4.
  static PictureScale nearest(double displayScale);

  constexpr int quarters() const { return quarters_; }
  constexpr bool isOne() const { return quarters_ == kQuartersInOne; }
  bool operator==(const PictureScale&) const = default;

  // A length in logical pixels as device pixels, rounded to the nearest.
  int toDevice(int logicalPixels) const;
  // The logical pixel a device pixel lies in; a pointer outside the window, at negative
  // coordinates, lies in the negative pixels.
  int toLogical(int devicePixel) const;
  // A pointer's place on device pixels as a place in logical pixels, its fraction kept: two
  // device pixels of one logical pixel are two places, so that a move between them is a move.
  float toLogicalPosition(int devicePixel) const;

 private:
  static constexpr int kQuartersInOne = 4;
  static constexpr int kMaxQuarters = 16;
  constexpr explicit PictureScale(int quarters) : quarters_(quarters) {}

  int quarters_;
};

// The stored picture to decode for `scale` and the eighths to scale it by while decoding: the
// picture itself at 1, the double-size one above, which is then required (PlatformError
// without it).
struct JpegToDecode {
  std::span<const unsigned char> jpeg;
  int eighths;
};
JpegToDecode jpegToDecode(const EncodedPicture& picture, PictureScale scale);

}  // namespace morvane::platform
