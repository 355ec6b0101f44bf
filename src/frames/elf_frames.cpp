/*
 * Hands out each frame's JPEG bytes straight from the program image, as a view between two
 * addresses in a linked-in table, so nothing is copied, allocated or freed.
 */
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
extern "C" const EmbeddedBytes morvane_embedded_double_size_frames[morvane::kFrameCount];

namespace morvane::ui {
namespace {

std::span<const unsigned char> spanOf(const EmbeddedBytes& bytes) {
  // `end` lies one past the last byte, so equal pointers give an empty span.
  return {bytes.begin, static_cast<std::size_t>(bytes.end - bytes.begin)};
}

}  // namespace

std::span<const unsigned char> embeddedFrameBytes(int index) {
  return spanOf(morvane_embedded_frames[index]);
}

std::span<const unsigned char> embeddedDoubleSizeFrameBytes(int index) {
  return spanOf(morvane_embedded_double_size_frames[index]);
}

}  // namespace morvane::ui
