/*
 * Gathers the name and both encoded sizes of each frame under one index, once, on the first call.
 * The table is a function-local static, so the returned span outlives the call.
 */
#include "ui/frame_set.h"

#include <array>

#include "frames/frame_bytes.h"
#include "frames/frame_names.h"

namespace morvane::ui {
namespace {

std::array<platform::EncodedPicture, kFrameCount> collectFrames() {
  std::array<platform::EncodedPicture, kFrameCount> frames;
  for (int i = 0; i < kFrameCount; ++i) {
    frames[i] = {kFrameNames[i], embeddedFrameBytes(i), embeddedDoubleSizeFrameBytes(i)};
  }
  return frames;
}

}  // namespace

std::span<const platform::EncodedPicture, kFrameCount> embeddedFrames() {
  static const std::array<platform::EncodedPicture, kFrameCount> frames = collectFrames();
  return frames;
}

}  // namespace morvane::ui
