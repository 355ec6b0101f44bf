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

TEST_F(FrameSequence, LoopSeamIsAnOrdinaryStep) {
  std::vector<double> steps;
  for (int frame = 0; frame + 1 < kFrameCount; ++frame) {
    steps.push_back(MeanAbsoluteDifference(Frame(frame), Frame(frame + 1)));
  }
  const auto [smallest, largest] = std::minmax_element(steps.begin(), steps.end());
  const double seam = MeanAbsoluteDifference(Frame(kFrameCount - 1), Frame(0));
  EXPECT_GE(seam, 0.8 * *smallest);
  EXPECT_LE(seam, 1.2 * *largest);
  // Frame 23 mirrors frame 1 about top dead centre, so the seam matches the first step.
  EXPECT_NEAR(seam, steps.front(), 0.25 * steps.front());
}

}  // namespace
}  // namespace morvane::frames
