#pragma once

#include <memory>
#include <string_view>

#include "platform/clock.h"
#include "platform/window.h"

// The window of the desktop the program was built for. Each backend
// implements these two functions; main() knows no other.

namespace morvane::platform {

struct WindowLayout {
  std::string_view caption;
  int clientWidth;
  int clientHeight;
  // The picture area lies at the client area's top-left corner and may reach
  // beyond it; a backend that gives it a window of its own makes it this size.
  int pictureAreaWidth;
  int pictureAreaHeight;
};

// Opens and shows the main window. Throws PlatformError when there is no
// display or the window cannot be made.
std::unique_ptr<Window> openNativeWindow(const WindowLayout& layout, const Clock& clock);

// Tells the person at the desktop why the program ends: one line on stderr,
// or a message box where a GUI program has no terminal.
void reportFailure(std::string_view message);

// Shows the answer to --help or --version where the person who asked reads
// it: standard output, or where a GUI program has none, the console it was
// started from or a message box. False if it could not be shown.
bool printReply(std::string_view text);

}  // namespace morvane::platform
