// Tells which of the animation's frames a grabbed picture shows.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "support/rgb_image.h"
#include "support/x11_display.h"

namespace morvane::testing {

// Decodes a JPEG file to RGB the way the program does (TurboJPEG, default flags), scaled by
// `eighths` / 8 while decoding as the program scales a picture for a display scale. Throws
// std::runtime_error if the file cannot be read or decoded.
RgbImage decodeJpegFile(const std::filesystem::path& path, int eighths = 8);

struct FrameMatch {
  int index = -1;
  // Mean over all bytes of |grabbed - frame|, 0..255; 0 is an exact match.
  double meanAbsoluteDifference = 0.0;
};

class FrameMatcher {
 public:
  static constexpr int kFrameCount = 24;

  // Decodes frame00.jpg .. frame23.jpg from `folder`, scaled by `eighths` / 8.
  explicit FrameMatcher(const std::filesystem::path& folder, int eighths = 8);

  const RgbImage& frame(int index) const { return frames_.at(static_cast<size_t>(index)); }

  // The frame whose top-left image.width x image.height region is closest to `image`. Throws
  // std::invalid_argument if the image is larger than the frames.
  FrameMatch identify(const RgbImage& image) const;
  // The frame that `image` shows, if one differs from it by less than `tolerance`; tells a
  // picture that is no frame much sooner than identify().
  std::optional<FrameMatch> match(const RgbImage& image, double tolerance) const;

 private:
  std::vector<RgbImage> frames_;
};

// The folder of the frames that a window at `scale` device pixels a logical pixel (1 or 2) shows
// pixel for pixel: the frame set `frameSet` itself, or at 2 its double-size frames in 2x/. Throws
// std::invalid_argument for any other scale.
std::filesystem::path framesShownAt(const std::filesystem::path& frameSet, int scale);

// Grabs the window every few milliseconds until `accept` returns true for what it shows; returns
// that match, or nullopt after `timeout`.
std::optional<FrameMatch> waitForFrame(X11Display& display, WindowId window,
                                       const FrameMatcher& matcher,
                                       const std::function<bool(const FrameMatch&)>& accept,
                                       std::chrono::milliseconds timeout);

}  // namespace morvane::testing
