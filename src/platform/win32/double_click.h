#pragma once

#include <windows.h>

namespace morvane::platform {

// Tells the second press of a double-click from the press itself, by the
// user's double-click time and area, as Windows would for a class with
// CS_DBLCLKS. Windows' own detection, made while the message is taken, lost
// double-clicks under Wine at the fastest pace; this one sees every press.
// A third quick press starts a new pair.
class DoubleClickDetector {
 public:
  // `timeMs` is the message's time (GetMessageTime's clock, which wraps at
  // 2^32); `at` its position in the picture area.
  bool isSecondPress(DWORD timeMs, POINT at);

 private:
  bool armed_ = false;
  DWORD firstTimeMs_ = 0;
  POINT first_{};
};

}  // namespace morvane::platform
