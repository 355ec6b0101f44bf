/*
 * Reads the standard monotonic clock, which wall-clock changes do not move.
 */
#include "platform/clock.h"

namespace morvane::platform {

Clock::TimePoint SteadyClock::now() const {
  return std::chrono::steady_clock::now();
}

}  // namespace morvane::platform
