#include "screen_probe.h"

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

#include "support/xvfb_server.h"

namespace morvane::bench {

namespace {

constexpr int kComparedRows = 12;
// Mean absolute difference per byte, out of 255. Colour conversions by video players stay well
// below it; a half-drawn or different picture does not.
constexpr double kCloseToAFrame = 12.0;
constexpr int kProgramWidth = 1018;
constexpr int kProgramHeight = 736;
// Smaller windows are tooltips and the like, not a player's picture.
constexpr int kSmallestPictureWindow = 256;
// A look takes about 2 ms, so with this rest in between the probe looks every 3 ms or so: often
// enough to see every picture of a program that shows one per 60 Hz refresh.
constexpr auto kInterval = std::chrono::milliseconds(1);

}  // namespace

std::optional<testing::RgbImage> ScreenProbe::grabPicture(testing::WindowId window) {
  const auto size = display_.clientSize(window);
  const auto [left, top] = display_.rootPosition(window);
  const int width = std::min({size.width, kProgramWidth, testing::XvfbServer::kScreenWidth - left});
  const int height =
      std::min({size.height, kProgramHeight, testing::XvfbServer::kScreenHeight - top});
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
  for (const auto window : display_.viewableTopLevelWindows()) {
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
