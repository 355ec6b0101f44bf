/*
 * Works out a held key's repeats from time stamps alone, with no timer. press schedules the first
 * repeat, nextDue tells how long to wait, and takeDue counts the repeats and moves the schedule
 * on.
 */
#include "platform/wayland/key_repeat.h"

namespace morvane::platform::wayland {

void KeyRepeat::setRate(std::int32_t perSecond, std::int32_t delayMs) {
  interval_ = perSecond > 0 ? std::chrono::duration_cast<Clock::Duration>(
                                  std::chrono::duration<double>(1.0 / perSecond))
                            : Clock::Duration::zero();
  delay_ = std::chrono::milliseconds(delayMs > 0 ? delayMs : 0);
  if (interval_ == Clock::Duration::zero()) {
    stop();
  }
}

void KeyRepeat::press(std::uint32_t key, Clock::TimePoint at) {
  key_ = key;
  // next_ is set only while interval_ is above zero; otherwise the loop in takeDue would never get
  // past `now`.
  next_.reset();
  if (interval_ > Clock::Duration::zero()) {
    next_ = at + delay_;
  }
}

void KeyRepeat::release(std::uint32_t key) {
  // Releasing an earlier key leaves the last one repeating.
  if (key == key_) {
    stop();
  }
}

void KeyRepeat::stop() {
  next_.reset();
}

std::optional<Clock::TimePoint> KeyRepeat::nextDue() const {
  return next_;
}

// With a delay of 600 ms and an interval of 40, a call 680 ms after the press returns 3 (600, 640,
// 680) and leaves 720 as next.
int KeyRepeat::takeDue(Clock::TimePoint now) {
  int due = 0;
  while (next_ && *next_ <= now) {
    ++due;
    *next_ += interval_;
  }
  return due;
}

}  // namespace morvane::platform::wayland
