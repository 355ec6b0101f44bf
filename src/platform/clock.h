#pragma once

#include <chrono>

namespace morvane::platform {

// Monotonic time as the program sees it; tests replace it with a clock they
// advance. Waiting is the window's business: it serves its events meanwhile.
class Clock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Duration = std::chrono::steady_clock::duration;

  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;
};

class SteadyClock final : public Clock {
 public:
  TimePoint now() const override;
};

}  // namespace morvane::platform
