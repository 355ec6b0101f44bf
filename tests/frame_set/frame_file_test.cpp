// Reads every committed frame, of both sets, byte by byte: the viewer relies on this exact JPEG
// flavour.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "crank_kinematics.h"
#include "frame_files.h"

namespace morvane::frames {
namespace {

using frame_files::DecodeGray;
using frame_files::kFrameHeight;
using frame_files::kFrameWidth;
using frame_files::ReadFrameBytes;

constexpr std::size_t kMinFrameBytes = 34'255;
constexpr std::size_t kMaxFrameBytes = 36'240;
// A double-size frame is encoded at its frame's quality, whatever it weighs then; only screens
// that show it fetch it, but it should stay within four frames' weight, its share of pixels.
constexpr std::size_t kMaxDoubleSizeFrameBytes = 4 * kMaxFrameBytes;

constexpr std::uint8_t kSoi = 0xD8;
constexpr std::uint8_t kEoi = 0xD9;
constexpr std::uint8_t kSos = 0xDA;
constexpr std::uint8_t kApp0 = 0xE0;
constexpr std::uint8_t kSof0 = 0xC0;

struct Segment {
  std::uint8_t marker = 0;
  std::vector<std::uint8_t> payload;  // without the length field
};

bool IsStartOfFrame(std::uint8_t marker) {
  // C4 (DHT), C8 (reserved) and CC (DAC) share the range but are not frame headers.
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Splits a JPEG file into its marker segments, skipping entropy-coded data after each SOS.
// Returns an empty list when the structure is broken.
std::vector<Segment> ReadSegments(const std::vector<std::uint8_t>& bytes) {
  std::vector<Segment> segments;
  std::size_t at = 0;
  while (at + 1 < bytes.size()) {
    if (bytes[at] != 0xFF) {
      return {};
    }
    const std::uint8_t marker = bytes[at + 1];
    at += 2;
    if (marker == kSoi || marker == kEoi) {
      segments.push_back({marker, {}});
      if (marker == kEoi) {
        return at == bytes.size() ? segments : std::vector<Segment>{};
      }
      continue;
    }
    if (at + 2 > bytes.size()) {
      return {};
    }
    const std::size_t length = (std::size_t{bytes[at]} << 8) | bytes[at + 1];
    if (length < 2 || at + length > bytes.size()) {
      return {};
    }
    segments.push_back({marker,
                        {bytes.begin() + static_cast<std::ptrdiff_t>(at + 2),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + length)}});
    at += length;
    if (marker == kSos) {
      // Entropy-coded data runs to the next marker that is neither a stuffed zero nor a restart.
      while (at + 1 < bytes.size() && !(bytes[at] == 0xFF && bytes[at + 1] != 0x00 &&
                                        (bytes[at + 1] < 0xD0 || bytes[at + 1] > 0xD7))) {
        ++at;
      }
    }
  }
  return {};
}

// A frame of the set at `scale` 1 or of the double-size set at 2.
struct FrameOfSet {
  int frame;
  int scale;
};

class FrameFile : public testing::TestWithParam<FrameOfSet> {
 protected:
  void SetUp() override {
    bytes_ = ReadFrameBytes(GetParam().frame, GetParam().scale);
    ASSERT_FALSE(bytes_.empty()) << "missing " << path();
  }
  std::filesystem::path path() const {
    return frame_files::FramePath(GetParam().frame, GetParam().scale);
  }
  int scale() const { return GetParam().scale; }
  std::vector<std::uint8_t> bytes_;
};

TEST_P(FrameFile, SizeIsWithinTheBudget) {
  if (scale() == 1) {
    EXPECT_GE(bytes_.size(), kMinFrameBytes);
    EXPECT_LE(bytes_.size(), kMaxFrameBytes);
  } else {
    EXPECT_LE(bytes_.size(), kMaxDoubleSizeFrameBytes);
  }
}

TEST_P(FrameFile, StartsWithJfif101AtItsDensity) {
  const auto segments = ReadSegments(bytes_);
  ASSERT_GE(segments.size(), 2u);
  EXPECT_EQ(segments[0].marker, kSoi);
  ASSERT_EQ(segments[1].marker, kApp0);
  const auto& jfif = segments[1].payload;
  ASSERT_GE(jfif.size(), 14u);
  EXPECT_EQ(std::vector<std::uint8_t>(jfif.begin(), jfif.begin() + 5),
            (std::vector<std::uint8_t>{'J', 'F', 'I', 'F', 0}));
  EXPECT_EQ(jfif[5], 1) << "major version";
  EXPECT_EQ(jfif[6], 1) << "minor version";
  EXPECT_EQ(jfif[7], 1) << "density unit: dots per inch";
  EXPECT_EQ((jfif[8] << 8) | jfif[9], 96 * scale()) << "horizontal density";
  EXPECT_EQ((jfif[10] << 8) | jfif[11], 96 * scale()) << "vertical density";
}

TEST_P(FrameFile, IsBaselineOfItsSizeWith420Sampling) {
  const auto segments = ReadSegments(bytes_);
  ASSERT_FALSE(segments.empty()) << "broken marker structure";
  EXPECT_EQ(segments.back().marker, kEoi);
  std::vector<const Segment*> frame_headers;
  for (const auto& segment : segments) {
    if (IsStartOfFrame(segment.marker)) {
      frame_headers.push_back(&segment);
    }
  }
  // Any other SOFn would be progressive, lossless, hierarchical or arithmetic-coded.
  ASSERT_EQ(frame_headers.size(), 1u);
  ASSERT_EQ(frame_headers[0]->marker, kSof0);
  const auto& sof = frame_headers[0]->payload;
  ASSERT_EQ(sof.size(), 6u + 3u * 3u);
  EXPECT_EQ(sof[0], 8) << "sample precision";
  EXPECT_EQ((sof[1] << 8) | sof[2], kFrameHeight * scale());
  EXPECT_EQ((sof[3] << 8) | sof[4], kFrameWidth * scale());
  ASSERT_EQ(sof[5], 3) << "components";
  EXPECT_EQ(sof[6 + 1], 0x22) << "luminance sampling";
  EXPECT_EQ(sof[9 + 1], 0x11) << "blue chroma sampling";
  EXPECT_EQ(sof[12 + 1], 0x11) << "red chroma sampling";
  for (const auto& segment : segments) {
    EXPECT_NE(segment.marker, 0xCC) << "arithmetic conditioning table";
  }
}

TEST_P(FrameFile, Decodes) {
  const auto image = DecodeGray(bytes_);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width, kFrameWidth * scale());
  EXPECT_EQ(image->height, kFrameHeight * scale());
}

std::vector<FrameOfSet> EveryFrameOfBothSets() {
  std::vector<FrameOfSet> frames;
  for (const int scale : {1, 2}) {
    for (int frame = 0; frame < kFrameCount; ++frame) {
      frames.push_back({frame, scale});
    }
  }
  return frames;
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameFile, testing::ValuesIn(EveryFrameOfBothSets()),
                         [](const testing::TestParamInfo<FrameOfSet>& frame) {
                           return "Frame" + std::to_string(frame.param.frame) + "At" +
                                  std::to_string(frame.param.scale) + "x";
                         });

}  // namespace
}  // namespace morvane::frames
