#include "platform/desktop/double_click.h"

#include <cstdlib>

namespace morvane::platform {

bool DoubleClickTimer::isSecondPress(std::uint32_t timeMs, int x, int y) {
  // Unsigned subtraction measures the interval across the timestamp's wrap.
  const bool second = armed_ && timeMs - firstTimeMs_ <= kIntervalMs &&
                      std::abs(x - firstX_) <= kSlopPixels && std::abs(y - firstY_) <= kSlopPixels;
  armed_ = !second;
  firstTimeMs_ = timeMs;
  firstX_ = x;
  firstY_ = y;
  return second;
}

}  // namespace morvane::platform
