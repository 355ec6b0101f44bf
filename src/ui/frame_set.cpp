#include "ui/frame_set.h"

#include <array>

#include "ui/frame_bytes.h"

namespace morvane::ui {
namespace {

constexpr std::array<std::string_view, kFrameCount> kFrameNames = {
    "frame00", "frame01", "frame02", "frame03", "frame04", "frame05", "frame06", "frame07",
    "frame08", "frame09", "frame10", "frame11", "frame12", "frame13", "frame14", "frame15",
    "frame16", "frame17", "frame18", "frame19", "frame20", "frame21", "frame22", "frame23"};

std::array<platform::EncodedPicture, kFrameCount> collectFrames() {
  std::array<platform::EncodedPicture, kFrameCount> frames;
  for (int i = 0; i < kFrameCount; ++i) {
    frames[i] = {kFrameNames[i], embeddedFrameBytes(i)};
  }
  return frames;
}

}  // namespace

std::span<const platform::EncodedPicture, kFrameCount> embeddedFrames() {
  static const std::array<platform::EncodedPicture, kFrameCount> frames = collectFrames();
  return frames;
}

}  // namespace morvane::ui
