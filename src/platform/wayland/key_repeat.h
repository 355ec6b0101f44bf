#pragma once

#include <cstdint>
#include <optional>

#include "platform/clock.h"

namespace morvane::platform::wayland {

// Wayland compositors send a key's press and release only; the client repeats
// a held key itself, at the delay and rate the compositor gives, as an X
// server does. The last key pressed repeats until it is released.
class KeyRepeat {
 public:
  // From wl_keyboard.repeat_info: `perSecond` 0 turns repeating off.
  void setRate(std::int32_t perSecond, std::int32_t delayMs);

  void press(std::uint32_t key, Clock::TimePoint at);
  void release(std::uint32_t key);
  void stop();

  // When the next repeat is due, if a key repeats.
  std::optional<Clock::TimePoint> nextDue() const;
  // The repeats due by `now`, each once: how many, of key().
  int takeDue(Clock::TimePoint now);
  std::uint32_t key() const { return key_; }

 private:
  Clock::Duration delay_ = std::chrono::milliseconds(600);
  // Zero: no repeating.
  Clock::Duration interval_ = std::chrono::milliseconds(40);
  std::optional<Clock::TimePoint> next_;
  std::uint32_t key_ = 0;
};

}  // namespace morvane::platform::wayland
