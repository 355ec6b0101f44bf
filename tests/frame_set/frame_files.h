#pragma once

// Access to the committed frame set for the frame tests.

#include <turbojpeg.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace morvane::frames::frame_files {

inline constexpr int kFrameWidth = 1024;
inline constexpr int kFrameHeight = 768;

// The frame set, or at `scale` 2 the set for screens of twice the density.
inline std::filesystem::path FramePath(int frame, int scale = 1) {
  char name[16];
  std::snprintf(name, sizeof name, "frame%02d.jpg", frame);
  const std::filesystem::path folder(MORVANE_FRAMES_DIR);
  return (scale == 1 ? folder : folder / (std::to_string(scale) + "x")) / name;
}

inline std::vector<unsigned char> ReadFrameBytes(int frame, int scale = 1) {
  std::ifstream in(FramePath(frame, scale), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct GrayImage {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;
};

// Decodes with TurboJPEG, the library the viewer itself decodes with.
inline std::optional<GrayImage> DecodeGray(const std::vector<unsigned char>& jpeg) {
  tjhandle decoder = tjInitDecompress();
  if (decoder == nullptr) {
    return std::nullopt;
  }
  GrayImage image;
  int subsampling = 0;
  int colorspace = 0;
  bool decoded = tjDecompressHeader3(decoder, jpeg.data(), jpeg.size(), &image.width, &image.height,
                                     &subsampling, &colorspace) == 0;
  if (decoded) {
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    decoded = tjDecompress2(decoder, jpeg.data(), jpeg.size(), image.pixels.data(), image.width, 0,
                            image.height, TJPF_GRAY, TJFLAG_ACCURATEDCT) == 0;
  }
  tjDestroy(decoder);
  if (!decoded) {
    return std::nullopt;
  }
  return image;
}

}  // namespace morvane::frames::frame_files
