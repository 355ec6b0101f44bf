#include "ui/frame_set.h"

#include <array>

namespace {

struct EmbeddedBytes {
  const unsigned char* begin;
  const unsigned char* end;
};

}  // namespace

// Laid out by the generated embedded_frames.S, which includes the JPEG files.
extern "C" const EmbeddedBytes morvane_embedded_frames[morvane::kFrameCount];

namespace morvane::ui {
namespace {

constexpr std::array<std::string_view, kFrameCount> kFrameNames = {
    "frame00", "frame01", "frame02", "frame03", "frame04", "frame05", "frame06", "frame07",
    "frame08", "frame09", "frame10", "frame11", "frame12", "frame13", "frame14", "frame15",
    "frame16", "frame17", "frame18", "frame19", "frame20", "frame21", "frame22", "frame23"};

std::array<platform::EncodedPicture, kFrameCount> collectFrames() {
  std::array<platform::EncodedPicture, kFrameCount> frames;
  for (int i = 0; i < kFrameCount; ++i) {
    const EmbeddedBytes& bytes = morvane_embedded_frames[i];
    frames[i] = {kFrameNames[i], {bytes.begin, static_cast<std::size_t>(bytes.end - bytes.begin)}};
  }
  return frames;
}

}  // namespace

std::span<const platform::EncodedPicture, kFrameCount> embeddedFrames() {
  static const std::array<platform::EncodedPicture, kFrameCount> frames = collectFrames();
  return frames;
}

}  // namespace morvane::ui
