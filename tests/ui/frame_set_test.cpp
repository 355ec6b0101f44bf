#include "ui/frame_set.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/x11/jpeg_decoder.h"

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
    ASSERT_FALSE(expected.empty()) << name;
    EXPECT_TRUE(
        std::equal(frames[i].jpeg.begin(), frames[i].jpeg.end(), expected.begin(), expected.end()))
        << name << " is not the file of the same name";
  }
}

TEST(FrameSet, EveryFrameDecodesAtItsNaturalSize) {
  platform::JpegDecoder decoder;
  for (const platform::EncodedPicture& frame : embeddedFrames()) {
    const auto pixels = decoder.decode(frame);
    EXPECT_EQ(pixels.width, 1024) << frame.name;
    EXPECT_EQ(pixels.height, 768) << frame.name;
    EXPECT_EQ(pixels.pitch, 1024 * 4) << frame.name;
  }
}

TEST(FrameSet, AFrameThatDoesNotDecodeIsNamedInTheError) {
  const platform::EncodedPicture whole = embeddedFrames()[7];
  const std::vector<unsigned char> garbage(whole.jpeg.size(), 0x5a);
  const platform::EncodedPicture cases[] = {
      {whole.name, whole.jpeg.first(whole.jpeg.size() / 2)},  // cut short
      {whole.name, garbage},
      {whole.name, {}},
  };
  platform::JpegDecoder decoder;
  for (const auto& broken : cases) {
    try {
      decoder.decode(broken);
      ADD_FAILURE() << "a broken picture of " << broken.jpeg.size() << " bytes decoded";
    } catch (const platform::PlatformError& error) {
      EXPECT_EQ(std::string(error.what()).rfind("frame07 does not decode: ", 0), 0u)
          << error.what();
    }
  }
  EXPECT_EQ(decoder.decode(whole).width, 1024) << "the decoder works again afterwards";
}

}  // namespace
}  // namespace morvane::ui
