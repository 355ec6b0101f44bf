// A picture as 8-bit R, G, B triples, row after row with no padding.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace morvane::testing {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3 bytes
};

inline bool isAllBlack(const RgbImage& image) {
  return std::ranges::all_of(image.rgb, [](uint8_t value) { return value == 0; });
}

}  // namespace morvane::testing
