/*
 * Compares the embedded pictures with the asset files byte for byte and by index, so a swapped or
 * altered frame fails.
 */
#include "ui/frame_set.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace morvane::ui {
namespace {

std::vector<unsigned char> readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(FrameSet, HolderOfFrameIStoresFrameIOfTheAssets) {
  const auto frames = embeddedFrames();
  for (int i = 0; i < kFrameCount; ++i) {
    const std::string name = (i < 10 ? "frame0" : "frame") + std::to_string(i);
    EXPECT_EQ(frames[i].name, name);
    const auto expected = readFile(std::filesystem::path(MORVANE_FRAMES_DIR) / (name + ".jpg"));
    // A file that cannot be opened reads as empty, which would otherwise equal an empty embedded
    // picture.
    ASSERT_FALSE(expected.empty()) << name;
    // Given both end iterators, std::equal also fails on differing lengths.
    EXPECT_TRUE(
        std::equal(frames[i].jpeg.begin(), frames[i].jpeg.end(), expected.begin(), expected.end()))
        << name << " is not the file of the same name";
  }
}

}  // namespace
}  // namespace morvane::ui
