// The program's window as the benchmarks see it from outside: its client area's size, the pause
// the pointer at one of its pixels sets, both by the program's own code, and its start-up pace.
#pragma once

#include <chrono>

#include "ui/main_window.h"

namespace morvane::bench {

inline constexpr int kProgramWidth = ui::kClientWidth;
inline constexpr int kProgramHeight = ui::kClientHeight;

// The start-up pace: one picture every five seconds.
inline constexpr std::chrono::seconds kStartUpPause{5};
// The program makes its start-up passes right after showing the first frame and then sets its
// start-up pace, overriding a pace the pointer set before; a pointer moved later sets the pace.
inline constexpr std::chrono::seconds kStartUpPasses{1};
// The program sees the pointer only when the pause under way ends, up to a start-up pause.
inline constexpr std::chrono::seconds kPaceChangeTimeout = kStartUpPause + std::chrono::seconds{3};

// The pause between pictures with the pointer at window pixel (px, py) in the pointer's speed
// mode, as the program's input handler and pacing rule set it.
std::chrono::microseconds pauseAt(int px, int py);

}  // namespace morvane::bench
