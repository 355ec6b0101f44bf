#include "frames/frame_bytes.h"

namespace morvane::ui {

// The page fetches the pictures beside the program, so that the program is
// small and the first picture arrives with it: the web window finds each
// picture by its name, and the program carries no bytes of them.
std::span<const unsigned char> embeddedFrameBytes(int) {
  return {};
}

std::span<const unsigned char> embeddedDoubleSizeFrameBytes(int) {
  return {};
}

}  // namespace morvane::ui
