#pragma once

#include <cstdint>

namespace morvane::platform {

// X and Wayland report presses, not double-clicks: a press is the second of a
// double-click when it comes soon enough after the first and near it, as
// desktops usually count them. A third quick press starts a new pair.
class DoubleClickTimer {
 public:
  static constexpr std::uint32_t kIntervalMs = 500;
  static constexpr int kSlopPixels = 4;

  // `timeMs` is the window system's timestamp of the press in milliseconds,
  // which wraps at 2^32.
  bool isSecondPress(std::uint32_t timeMs, int x, int y);

 private:
  bool armed_ = false;
  std::uint32_t firstTimeMs_ = 0;
  int firstX_ = 0;
  int firstY_ = 0;
};

}  // namespace morvane::platform
