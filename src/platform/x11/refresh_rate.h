#pragma once

#include <optional>

struct _XDisplay;

namespace morvane::platform::x11 {

// The refresh rate, in hertz, of the monitor that shows the root window's
// point (x, y), as XRandR reports its current mode; nullopt when the server
// does not say (no XRandR, no monitor there, or a mode without timings).
std::optional<double> refreshRateAt(_XDisplay* display, int x, int y);

}  // namespace morvane::platform::x11
