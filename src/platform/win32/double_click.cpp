#include "platform/win32/double_click.h"

#include <cstdlib>

namespace morvane::platform {

bool DoubleClickDetector::isSecondPress(DWORD timeMs, POINT at) {
  // Read at each press: the user may change them while the program runs.
  const DWORD intervalMs = GetDoubleClickTime();
  const int slopX = GetSystemMetrics(SM_CXDOUBLECLK) / 2;
  const int slopY = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
  // Unsigned subtraction measures the interval across the clock's wrap.
  const bool second = armed_ && timeMs - firstTimeMs_ <= intervalMs &&
                      std::abs(at.x - first_.x) <= slopX && std::abs(at.y - first_.y) <= slopY;
  armed_ = !second;
  firstTimeMs_ = timeMs;
  first_ = at;
  return second;
}

}  // namespace morvane::platform
