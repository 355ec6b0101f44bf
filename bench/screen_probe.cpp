#include "screen_probe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

#include "program_window.h"

namespace morvane::bench {

namespace {

constexpr int kComparedRows = 12;
// Mean absolute difference per byte, out of 255. Colour conversions by video players stay well
// below it; a half-drawn or different picture does not.
constexpr double kCloseToAFrame = 12.0;
// Smaller windows are tooltips and the like, not a player's picture.
constexpr int kSmallestPictureWindow = 256;
// A look takes about 2 ms, so with this rest in between the probe looks every 3 ms or so: often
// enough to see every picture of a program that shows one per 60 Hz refresh.
constexpr auto kInterval = std::chrono::milliseconds(1);

// The windows a window manager manages (_NET_CLIENT_LIST) and are mapped, if one runs: it puts
// each program's window inside a frame of its own, whose top-left corner shows the decorations,
// not the picture.
std::optional<std::vector<testing::WindowId>> managedWindows(testing::X11Display& display) {
  Display* x = display.native();
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(x, display.root(), XInternAtom(x, "_NET_CLIENT_LIST", False), 0, 1024,
                         False, XA_WINDOW, &type, &format, &count, &left, &data) != Success ||
      type != XA_WINDOW || format != 32) {
    if (data != nullptr) {
      XFree(data);
    }
    return std::nullopt;
  }
  const auto* listed = reinterpret_cast<const unsigned long*>(data);
  std::vector<testing::WindowId> viewable;
  for (unsigned long i = 0; i < count; ++i) {
    // A window not mapped yet would be read from whatever the screen shows where it will be.
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x, listed[i], &attributes) && attributes.map_state == IsViewable) {
      viewable.push_back(listed[i]);
    }
  }
  XFree(data);
  // Errors here come from windows that went away after the list was read.
  try {
    display.sync();
  } catch (const testing::X11Error&) {
  }
  return viewable;
}

}  // namespace

std::optional<testing::RgbImage> ScreenProbe::grabPicture(testing::WindowId window) {
  const auto size = display_.clientSize(window);
  const auto [left, top] = display_.rootPosition(window);
  const int width = std::min({size.width, kProgramWidth, screen_.width - left});
  const int height = std::min({size.height, kProgramHeight, screen_.height - top});
  if (left < 0 || top < 0 || width < kSmallestPictureWindow || height < kSmallestPictureWindow) {
    return std::nullopt;
  }
  // From the root window, so that the picture is what the screen shows, children included.
  return display_.grabRgb(display_.root(), {.x = left, .y = top, .width = width, .height = height});
}

bool ScreenProbe::showsAFrame(const testing::RgbImage& picture) const {
  const size_t rowBytes = static_cast<size_t>(picture.width) * 3;
  uint64_t fromBlack = 0;
  std::vector<uint64_t> fromFrame(testing::FrameMatcher::kFrameCount, 0);
  for (int i = 0; i < kComparedRows; ++i) {
    const int y = i * (picture.height - 1) / (kComparedRows - 1);
    const uint8_t* seen = picture.rgb.data() + static_cast<size_t>(y) * rowBytes;
    for (size_t x = 0; x < rowBytes; ++x) {
      fromBlack += seen[x];
    }
    for (int index = 0; index < testing::FrameMatcher::kFrameCount; ++index) {
      const auto& frame = matcher_.frame(index);
      const uint8_t* expected = frame.rgb.data() + static_cast<size_t>(y) * frame.width * 3;
      for (size_t x = 0; x < rowBytes; ++x) {
        fromFrame[index] += static_cast<uint64_t>(std::abs(int{seen[x]} - int{expected[x]}));
      }
    }
  }
  const auto bytes = static_cast<double>(rowBytes * kComparedRows);
  const double closest = static_cast<double>(std::ranges::min(fromFrame)) / bytes;
  return closest <= kCloseToAFrame && closest * 4 < static_cast<double>(fromBlack) / bytes;
}

std::optional<testing::WindowId> ScreenProbe::windowShowingAFrame() {
  const auto managed = managedWindows(display_);
  for (const auto window : managed ? *managed : display_.viewableTopLevelWindows()) {
    try {
      const auto picture = grabPicture(window);
      if (picture && showsAFrame(*picture)) {
        return window;
      }
    } catch (const testing::X11Error&) {
      // The window went away or changed size while it was being looked at.
    }
  }
  return std::nullopt;
}

bool ScreenProbe::waitForPictureChange(testing::WindowId window,
                                       std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const auto before = grabPicture(window).value();
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kInterval);
    if (grabPicture(window).value().rgb != before.rgb) {
      return true;
    }
  }
  return false;
}

double ScreenProbe::picturesPerSecond(testing::WindowId window,
                                      std::chrono::milliseconds duration) {
  const auto start = std::chrono::steady_clock::now();
  auto previous = grabPicture(window).value();
  int changes = 0;
  while (std::chrono::steady_clock::now() - start < duration) {
    std::this_thread::sleep_for(kInterval);
    auto current = grabPicture(window).value();
    if (current.rgb != previous.rgb) {
      ++changes;
      previous = std::move(current);
    }
  }
  return changes / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace morvane::bench
