#include "screen_probe.h"

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

#include "support/xvfb_server.h"

namespace morvane::bench {

namespace {

constexpr int kSampledRows = 12;
// Mean absolute difference per byte, out of 255. Colour conversions by video players stay well
// below it; a half-drawn or different picture does not.
constexpr double kCloseToAFrame = 12.0;
constexpr int kProgramWidth = 1018;
constexpr int kProgramHeight = 736;
// A picture counts once two samples in a row show it; looking every 3 ms (plus the time a sample
// takes) gives each picture of a program that shows one per 60 Hz refresh several samples.
constexpr auto kInterval = std::chrono::milliseconds(3);
// Smaller windows are tooltips and the like, not a player's picture.
constexpr int kSmallestPictureWindow = 256;

double meanAbsoluteDifference(const uint8_t* a, const uint8_t* b, size_t count) {
  uint64_t sum = 0;
  for (size_t i = 0; i < count; ++i) {
    sum += static_cast<uint64_t>(std::abs(int{a[i]} - int{b[i]}));
  }
  return static_cast<double>(sum) / static_cast<double>(count);
}

}  // namespace

ScreenProbe::Sample ScreenProbe::sampleRows(testing::WindowId window) {
  const auto size = display_.clientSize(window);
  const auto [left, top] = display_.rootPosition(window);
  const int width = std::min({size.width, kProgramWidth, testing::XvfbServer::kScreenWidth - left});
  const int height =
      std::min({size.height, kProgramHeight, testing::XvfbServer::kScreenHeight - top});
  Sample sample{.width = width, .rows = {}, .rgb = {}};
  if (left < 0 || top < 0 || width < kSmallestPictureWindow || height < kSmallestPictureWindow) {
    return sample;
  }
  for (int i = 0; i < kSampledRows; ++i) {
    const int y = i * (height - 1) / (kSampledRows - 1);
    const auto strip =
        display_.grabRgb(display_.root(), {.x = left, .y = top + y, .width = width, .height = 1});
    sample.rows.push_back(y);
    sample.rgb.insert(sample.rgb.end(), strip.rgb.begin(), strip.rgb.end());
  }
  return sample;
}

bool ScreenProbe::showsAFrame(testing::WindowId window) {
  const auto sample = sampleRows(window);
  if (sample.rgb.empty()) {
    return false;
  }
  const std::vector<uint8_t> black(sample.rgb.size(), 0);
  const double fromBlack = meanAbsoluteDifference(sample.rgb.data(), black.data(), black.size());
  const size_t rowBytes = static_cast<size_t>(sample.width) * 3;
  std::vector<uint8_t> expected(sample.rgb.size());
  for (int index = 0; index < testing::FrameMatcher::kFrameCount; ++index) {
    const auto& frame = matcher_.frame(index);
    for (size_t i = 0; i < sample.rows.size(); ++i) {
      const uint8_t* row = frame.rgb.data() + static_cast<size_t>(sample.rows[i]) * frame.width * 3;
      std::copy(row, row + rowBytes, expected.begin() + static_cast<ptrdiff_t>(i * rowBytes));
    }
    const double fromFrame =
        meanAbsoluteDifference(sample.rgb.data(), expected.data(), expected.size());
    if (fromFrame <= kCloseToAFrame && fromFrame * 4 < fromBlack) {
      return true;
    }
  }
  return false;
}

bool ScreenProbe::waitForPictureChange(testing::WindowId window,
                                       std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const auto before = sampleRows(window).rgb;
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kInterval);
    if (sampleRows(window).rgb != before) {
      return true;
    }
  }
  return false;
}

double ScreenProbe::picturesPerSecond(testing::WindowId window,
                                      std::chrono::milliseconds duration) {
  // The rows are read one request after another, so a picture put in between leaves a sample
  // that mixes two pictures. Only a sample seen twice running counts as a picture shown.
  const auto start = std::chrono::steady_clock::now();
  auto shown = sampleRows(window).rgb;
  auto previous = shown;
  int changes = 0;
  while (std::chrono::steady_clock::now() - start < duration) {
    std::this_thread::sleep_for(kInterval);
    auto current = sampleRows(window).rgb;
    if (current == previous && current != shown) {
      ++changes;
      shown = current;
    }
    previous = std::move(current);
  }
  return changes / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::optional<testing::WindowId> ScreenProbe::windowShowingAFrame() {
  for (const auto window : display_.viewableTopLevelWindows()) {
    try {
      if (showsAFrame(window)) {
        return window;
      }
    } catch (const testing::X11Error&) {
      // The window went away or changed size while it was being looked at.
    }
  }
  return std::nullopt;
}

}  // namespace morvane::bench
