/*
 * Supplies the X11 window behind the platform's common interface, and the program's output on
 * stderr and stdout.
 */
#include "platform/native_window.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/x11/x11_window.h"

namespace morvane::platform {

std::unique_ptr<Window> openNativeWindow(const WindowLayout& layout, const Clock& clock) {
  return std::make_unique<x11::X11Window>(layout, clock);
}

void reportFailure(std::string_view message) {
  std::string line(message);
  // Line breaks become spaces, so that a failure stays on one line.
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::fprintf(stderr, "morvane: %s\n", line.c_str());
}

bool printReply(std::string_view text) {
  // Flushed here because a failed write may show only once the buffer is emptied.
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
         std::fflush(stdout) == 0;
}

}  // namespace morvane::platform
