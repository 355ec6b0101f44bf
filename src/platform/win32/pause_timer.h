#pragma once

#include <windows.h>

#include "platform/clock.h"

namespace morvane::platform {

// The timer that ends pauses, for waiting on together with the window's
// messages. High resolution where Windows offers it (Windows 10 version 1803
// and later); elsewhere a plain waitable timer, with the system timer set to
// 1 ms for as long as this lives, since at its usual 15.6 ms a pause of
// 50 ms could end 15 ms late.
class PauseTimer {
 public:
  // Throws PlatformError when Windows has no timer to give.
  PauseTimer();
  ~PauseTimer();
  PauseTimer(const PauseTimer&) = delete;
  PauseTimer& operator=(const PauseTimer&) = delete;

  // Signals handle() once `wait` has passed (at once when it is not positive).
  void start(Clock::Duration wait);
  HANDLE handle() const { return timer_; }

 private:
  HANDLE timer_ = nullptr;
  bool systemTimerRaised_ = false;
};

}  // namespace morvane::platform
