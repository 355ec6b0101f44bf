#include "platform/win32/pause_timer.h"

#include <timeapi.h>

#include <algorithm>
#include <chrono>

#include "platform/win32/win32_text.h"
#include "platform/window.h"

namespace morvane::platform {
namespace {

// Not in every SDK's headers yet; Windows before 10 version 1803 refuses it.
constexpr DWORD kHighResolutionTimer = 0x00000002;  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
constexpr UINT kSystemTimerPeriodMs = 1;

// Waitable timers count in units of 100 ns.
using TimerTicks = std::chrono::duration<LONGLONG, std::ratio<1, 10'000'000>>;

}  // namespace

PauseTimer::PauseTimer() {
  timer_ = CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS);
  if (timer_ == nullptr) {
    timer_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    if (timer_ == nullptr) {
      throw PlatformError(describeFailure("cannot create a timer", GetLastError()));
    }
    systemTimerRaised_ = timeBeginPeriod(kSystemTimerPeriodMs) == TIMERR_NOERROR;
  }
}

PauseTimer::~PauseTimer() {
  if (systemTimerRaised_) {
    timeEndPeriod(kSystemTimerPeriodMs);
  }
  CloseHandle(timer_);
}

void PauseTimer::start(Clock::Duration wait) {
  // A negative due time counts from now; it is rounded up so the pause is never cut short.
  const auto ticks = std::max(std::chrono::ceil<TimerTicks>(wait), TimerTicks(1));
  LARGE_INTEGER due;
  due.QuadPart = -ticks.count();
  if (!SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE)) {
    throw PlatformError(describeFailure("cannot start the pause's timer", GetLastError()));
  }
}

}  // namespace morvane::platform
