// Starting a subject (the program, a peer or the floor) on an X server and timing its first
// frame as seen from outside, by reading the screen.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/frame_matcher.h"
#include "support/x11_display.h"

namespace morvane::bench {

struct Subject {
  std::string name;
  std::string executable;
  std::vector<std::string> args;
  // Added to the environment, beside DISPLAY.
  std::map<std::string, std::string> environment;
};

struct FirstFrame {
  std::unique_ptr<testing::ChildProcess> child;
  // The window that shows the frame.
  testing::WindowId window = 0;
  // From just before the subject was started to the first look that saw a frame.
  double ms = 0;
};

// Starts `subject` on display `displayName` and watches the screen through `probe`, a connection
// to the same display, until one of the frames shows. Throws std::runtime_error if the subject
// ends first or shows no frame within 20 s.
// Moves the pointer to the screen's far corner, off every window, so that it sets no pace.
void parkPointer(testing::X11Display& probe);

FirstFrame startAndWaitForFirstFrame(const Subject& subject, const std::string& displayName,
                                     testing::X11Display& probe,
                                     const testing::FrameMatcher& matcher);

template <typename T>
std::vector<T> rotated(std::vector<T> items, int by) {
  std::rotate(items.begin(), items.begin() + by % static_cast<int>(items.size()), items.end());
  return items;
}

}  // namespace morvane::bench
