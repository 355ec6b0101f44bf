// The frames as an animation: distinct pictures, and a loop whose seam does not jump.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "crank_kinematics.h"
#include "frame_files.h"

namespace morvane::frames {
namespace {

using frame_files::DecodeGray;
using frame_files::GrayImage;
using frame_files::ReadFrameBytes;

double MeanAbsoluteDifference(const GrayImage& a, const GrayImage& b) {
  long total = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    total += std::abs(a.pixels[i] - b.pixels[i]);
  }
  return static_cast<double>(total) / static_cast<double>(a.pixels.size());
}

class FrameSequence : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    frames_ = new std::vector<GrayImage>();
    for (int frame = 0; frame < kFrameCount; ++frame) {
      auto image = DecodeGray(ReadFrameBytes(frame));
      if (image) {
        frames_->push_back(std::move(*image));
      }
    }
  }
  static void TearDownTestSuite() {
    delete frames_;
    frames_ = nullptr;
  }
  void SetUp() override {
    ASSERT_EQ(frames_->size(), static_cast<std::size_t>(kFrameCount)) << "undecodable frames";
  }
  static const GrayImage& Frame(int frame) { return (*frames_)[static_cast<std::size_t>(frame)]; }

  static std::vector<GrayImage>* frames_;
};

std::vector<GrayImage>* FrameSequence::frames_ = nullptr;

TEST_F(FrameSequence, EveryFrameDiffersFromEveryOther) {
  // Far above the noise of re-encoding one picture, far below a real change of pose.
  constexpr double kMinDifference = 0.5;
  for (int a = 0; a < kFrameCount; ++a) {
    for (int b = a + 1; b < kFrameCount; ++b) {
      EXPECT_GT(MeanAbsoluteDifference(Frame(a), Frame(b)), kMinDifference)
          << "frames " << a << " and " << b;
    }
  }
}

TEST_F(FrameSequence, MechanismStaysInTheVisibleArea) {
  // The viewer never shows the right 6 columns and the bottom 32 rows of a frame. Those, and
  // the top and left edges, must hold background only (up to the faint ringing JPEG leaves
  // near an edge), or part of the mechanism would be cut off.
  constexpr int kVisibleWidth = 1018;
  constexpr int kVisibleHeight = 736;
  constexpr int kMaxBackgroundLevel = 12;
  for (int frame = 0; frame < kFrameCount; ++frame) {
    const auto& image = Frame(frame);
    int brightest_outside = 0;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        if (x == 0 || y == 0 || x >= kVisibleWidth || y >= kVisibleHeight) {
          brightest_outside = std::max<int>(
              brightest_outside, image.pixels[static_cast<std::size_t>(y) * image.width + x]);
        }
      }
    }
    EXPECT_LE(brightest_outside, kMaxBackgroundLevel) << "frame " << frame;
  }
}

TEST_F(FrameSequence, LoopSeamIsAnOrdinaryStep) {
  std::vector<double> steps;
  for (int frame = 0; frame + 1 < kFrameCount; ++frame) {
    steps.push_back(MeanAbsoluteDifference(Frame(frame), Frame(frame + 1)));
  }
  const auto [smallest, largest] = std::minmax_element(steps.begin(), steps.end());
  const double seam = MeanAbsoluteDifference(Frame(kFrameCount - 1), Frame(0));
  EXPECT_GE(seam, 0.8 * *smallest);
  EXPECT_LE(seam, 1.2 * *largest);
  // A broken loop shows as a seam twice the size of the steps beside it, or none at all.
  const double before = steps.back();
  const double after = steps.front();
  EXPECT_LE(seam, 1.5 * std::max(before, after));
  EXPECT_GE(seam, 0.5 * std::min(before, after));
}

// The picture at half the size, each pixel the mean of the 2 x 2 it covers.
GrayImage Halved(const GrayImage& image) {
  GrayImage half{image.width / 2, image.height / 2, {}};
  half.pixels.resize(static_cast<std::size_t>(half.width) * half.height);
  for (int y = 0; y < half.height; ++y) {
    for (int x = 0; x < half.width; ++x) {
      const auto at = [&](int dx, int dy) {
        return image.pixels[static_cast<std::size_t>(2 * y + dy) * image.width + 2 * x + dx];
      };
      half.pixels[static_cast<std::size_t>(y) * half.width + x] =
          static_cast<unsigned char>((at(0, 0) + at(1, 0) + at(0, 1) + at(1, 1) + 2) / 4);
    }
  }
  return half;
}

TEST_F(FrameSequence, EachDoubleSizeFrameHalvesToItsFrame) {
  // Rendering and encoding at two sizes leave differences of under a level (0.6 to 0.7 here);
  // the next pose's frame differs by 2.8 or more, the same pose framed otherwise by more still.
  constexpr double kMaxDifference = 1.5;
  for (int frame = 0; frame < kFrameCount; ++frame) {
    const auto doubleSize = DecodeGray(ReadFrameBytes(frame, 2));
    ASSERT_TRUE(doubleSize.has_value()) << "double-size frame " << frame;
    const GrayImage half = Halved(*doubleSize);
    ASSERT_EQ(half.pixels.size(), Frame(frame).pixels.size()) << "frame " << frame;
    const double own = MeanAbsoluteDifference(half, Frame(frame));
    const double next = MeanAbsoluteDifference(half, Frame((frame + 1) % kFrameCount));
    EXPECT_LT(own, kMaxDifference) << "frame " << frame;
    EXPECT_GT(next, 2 * own) << "frame " << frame << " is nearer the next pose than its own";
  }
}

}  // namespace
}  // namespace morvane::frames
