// The program's window as the benchmarks see it from outside: its client area's size, and the
// pause the pointer at one of its pixels sets, both by the program's own code.
#pragma once

#include <chrono>

#include "ui/main_window.h"

namespace morvane::bench {

inline constexpr int kProgramWidth = ui::kClientWidth;
inline constexpr int kProgramHeight = ui::kClientHeight;

// The pause between pictures with the pointer at window pixel (px, py) in the pointer's speed
// mode, as the program's input handler and pacing rule set it.
std::chrono::microseconds pauseAt(int px, int py);

}  // namespace morvane::bench
