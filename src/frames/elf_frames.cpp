#include "core/motion_state.h"
#include "frames/frame_bytes.h"

namespace {

struct EmbeddedBytes {
  const unsigned char* begin;
  const unsigned char* end;
};

}  // namespace

// Laid out by the generated elf_frames.S, which includes the JPEG files.
extern "C" const EmbeddedBytes morvane_embedded_frames[morvane::kFrameCount];

namespace morvane::ui {

std::span<const unsigned char> embeddedFrameBytes(int index) {
  const EmbeddedBytes& bytes = morvane_embedded_frames[index];
  return {bytes.begin, static_cast<std::size_t>(bytes.end - bytes.begin)};
}

}  // namespace morvane::ui
