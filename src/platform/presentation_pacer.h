#pragma once

#include <algorithm>
#include <chrono>

#include "platform/clock.h"

namespace morvane::platform {

// The display's refresh rate where it cannot be read, or until it is.
inline constexpr double kFallbackRefreshRate = 60;

// The rule every window presents by: at most one picture a display refresh,
// and none skipped. The loop shows once a pass; a pass that comes within a
// refresh of the previous one waits, serving its window, for its turn, so the
// fastest pace is the display's rate rather than a loop that spins, and every
// picture stays on screen for a refresh of its own.
class PresentationPacer {
 public:
  explicit PresentationPacer(double refreshRate) : refresh_(intervalOf(refreshRate)) {}

  void setRefreshRate(double refreshRate) { refresh_ = intervalOf(refreshRate); }
  Clock::Duration refresh() const { return refresh_; }

  // The next picture stays up for a whole refresh from `at`, such as the
  // moment the window is first seen.
  void holdFrom(Clock::TimePoint at) { nextTurn_ = at + refresh_; }

  // When this pass's picture may go on screen: now, or a refresh after the
  // previous one when that is later. The window waits until then.
  Clock::TimePoint takeTurn(Clock::TimePoint now) {
    const auto turn = std::max(now, nextTurn_);
    nextTurn_ = turn + refresh_;
    return turn;
  }

 private:
  static Clock::Duration intervalOf(double refreshRate) {
    return std::chrono::duration_cast<Clock::Duration>(
        std::chrono::duration<double>(1 / refreshRate));
  }

  Clock::Duration refresh_;
  Clock::TimePoint nextTurn_{};
};

}  // namespace morvane::platform
