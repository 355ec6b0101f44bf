#include <thread>

#include "platform/clock.h"

namespace morvane::platform {

Clock::TimePoint SteadyClock::now() const {
  return std::chrono::steady_clock::now();
}

void SteadyClock::sleepUntil(TimePoint deadline) {
  std::this_thread::sleep_until(deadline);
}

}  // namespace morvane::platform
