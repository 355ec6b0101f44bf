/*
 * Decodes the 24 JPEG frames into packed RGB and measures how far a grabbed picture lies from each
 * as a sum of byte differences. Two searches share that sum: one ranks the frames coarsely and
 * returns the nearest however far it is, the other returns the first frame under a tolerance, or
 * nothing. The polling wait at the end uses the nearest-frame search on fresh grabs. Frames are
 * loaded once by the constructor and only read afterwards, and a picture must fit inside them
 * before it is summed.
 */
#include "support/frame_matcher.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <stdexcept>
#include <thread>

#include "support/time_scale.h"

namespace morvane::testing {

namespace {

// Sum of |image - frame| over the image's rows, against the same-sized top-left region of the
// frame; gives up and returns a value above `limit` once the sum passes it.
uint64_t sumAbsoluteDifference(const RgbImage& image, const RgbImage& frame, int rowStep,
                               uint64_t limit) {
  // Rows are taken as packed, three bytes a pixel with no padding. Nothing here checks bounds, so
  // callers first make sure that the image is no wider or higher than the frame.
  const size_t rowBytes = static_cast<size_t>(image.width) * 3;
  const size_t frameRowBytes = static_cast<size_t>(frame.width) * 3;
  uint64_t sum = 0;
  // The limit is tested between rows, so a sum that passes it still includes the whole row that
  // did so. Such a result only says "more than the limit" and is no measure of distance.
  for (int y = 0; y < image.height && sum <= limit; y += rowStep) {
    const uint8_t* a = image.rgb.data() + y * rowBytes;
    const uint8_t* b = frame.rgb.data() + y * frameRowBytes;
    for (size_t i = 0; i < rowBytes; ++i) {
      sum += static_cast<uint64_t>(a[i] > b[i] ? a[i] - b[i] : b[i] - a[i]);
    }
  }
  return sum;
}

}  // namespace

RgbImage decodeJpegFile(const std::filesystem::path& path, int eighths) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<unsigned char> jpeg{std::istreambuf_iterator<char>(file),
                                        std::istreambuf_iterator<char>()};
  // Stream buffer iterators leave the stream's state alone, so `!file` catches a failed open and
  // the empty check catches a file that gave no bytes.
  if (!file || jpeg.empty()) {
    throw std::runtime_error("cannot read " + path.string());
  }
  std::unique_ptr<void, decltype(&tjDestroy)> decoder(tjInitDecompress(), tjDestroy);
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colorspace = 0;
  if (tjDecompressHeader3(decoder.get(), jpeg.data(), jpeg.size(), &width, &height, &subsampling,
                          &colorspace) != 0) {
    throw std::runtime_error(path.string() + ": " + tjGetErrorStr2(decoder.get()));
  }
  // TJSCALED rounds up: 1001 pixels at 4 eighths become (1001 * 4 + 7) / 8 = 501. The buffer must
  // be sized from these values, as the decoder writes that many pixels.
  const tjscalingfactor factor{eighths, 8};
  width = TJSCALED(width, factor);
  height = TJSCALED(height, factor);
  RgbImage image{.width = width,
                 .height = height,
                 .rgb = std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
  if (tjDecompress2(decoder.get(), jpeg.data(), jpeg.size(), image.rgb.data(), width, 0, height,
                    TJPF_RGB, 0) != 0) {
    throw std::runtime_error(path.string() + ": " + tjGetErrorStr2(decoder.get()));
  }
  return image;
}

FrameMatcher::FrameMatcher(const std::filesystem::path& folder, int eighths) {
  for (int index = 0; index < kFrameCount; ++index) {
    char name[32];
    // Frames are appended in number order, so a frame's position in the vector is its index.
    std::snprintf(name, sizeof name, "frame%02d.jpg", index);
    frames_.push_back(decodeJpegFile(folder / name, eighths));
  }
}

FrameMatch FrameMatcher::identify(const RgbImage& image) const {
  for (const auto& frame : frames_) {
    if (image.width > frame.width || image.height > frame.height) {
      throw std::invalid_argument("a " + std::to_string(image.width) + "x" +
                                  std::to_string(image.height) + " picture is larger than frame " +
                                  std::to_string(frame.width) + "x" + std::to_string(frame.height));
    }
  }
  // Ranking the frames on every 16th row first puts the likely match first, so the exact sums of
  // the others stop early.
  constexpr int kCoarseRowStep = 16;
  constexpr auto kNoLimit = std::numeric_limits<uint64_t>::max();
  std::vector<std::pair<uint64_t, int>> coarse;
  for (int index = 0; index < kFrameCount; ++index) {
    coarse.emplace_back(sumAbsoluteDifference(image, frame(index), kCoarseRowStep, kNoLimit),
                        index);
  }
  std::ranges::sort(coarse);

  FrameMatch best;
  uint64_t bestSum = kNoLimit;
  for (const auto& [coarseSum, index] : coarse) {
    // The best sum so far is the limit, so a frame cut short returns more than it and cannot win.
    // Each frame still gets this pass, so the coarse ranking affects speed and, between equal
    // sums, which frame is kept.
    const uint64_t sum = sumAbsoluteDifference(image, frame(index), 1, bestSum);
    if (sum < bestSum) {
      bestSum = sum;
      best.index = index;
    }
  }
  const auto bytes = static_cast<double>(image.rgb.size());
  // An empty picture sums to 0 against each frame, giving frame 0 with a difference of 0.
  best.meanAbsoluteDifference = bytes > 0 ? static_cast<double>(bestSum) / bytes : 0.0;
  return best;
}

std::optional<FrameMatch> FrameMatcher::match(const RgbImage& image, double tolerance) const {
  // A sum past what the tolerance allows rules its frame out; the sum over every 16th row is
  // never more than the whole sum, so it rules most frames out after a few of their rows.
  constexpr int kCoarseRowStep = 16;
  const auto bytes = static_cast<double>(image.rgb.size());
  // The tolerance is a mean per byte, turned into a sum: 1.4 on a 1018x736 picture allows 1.4 *
  // 2,247,744, cut to 3,146,841. With a limit of 0 nothing matches, not even an exact copy or an
  // empty picture, so the division below never sees zero bytes.
  const auto limit = static_cast<uint64_t>(tolerance * bytes);
  for (int index = 0; index < kFrameCount; ++index) {
    if (image.width > frame(index).width || image.height > frame(index).height) {
      throw std::invalid_argument("a picture larger than the frames");
    }
    if (sumAbsoluteDifference(image, frame(index), kCoarseRowStep, limit) >= limit) {
      continue;
    }
    const uint64_t sum = sumAbsoluteDifference(image, frame(index), 1, limit);
    if (sum < limit) {
      // The first frame under the limit wins, not the nearest, so the tolerance has to be tight
      // enough to tell neighbouring frames apart.
      return FrameMatch{index, static_cast<double>(sum) / bytes};
    }
  }
  return std::nullopt;
}

std::filesystem::path framesShownAt(const std::filesystem::path& frameSet, int scale) {
  switch (scale) {
    case 1:
      return frameSet;
    case 2:
      return frameSet / "2x";
    default:
      throw std::invalid_argument("no frames are made for scale " + std::to_string(scale));
  }
}

std::optional<FrameMatch> waitForFrame(X11Display& display, WindowId window,
                                       const FrameMatcher& matcher,
                                       const std::function<bool(const FrameMatch&)>& accept,
                                       std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + scaledTimeout(timeout);
  // The window is grabbed at least once, even with a zero timeout.
  do {
    const auto match = matcher.identify(display.grabRgb(window));
    // The match is merely the nearest frame, so `accept` has to look at the mean difference if it
    // is to turn down a picture that is no frame.
    if (accept(match)) {
      return match;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

}  // namespace morvane::testing
