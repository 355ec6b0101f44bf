#pragma once

#include <vector>

#include "platform/desktop/monitor_under_window.h"

struct _XDisplay;

namespace morvane::platform::x11 {

// The monitors XRandR reports: each active CRTC's place on the root window and
// the refresh rate of its current mode. Empty without XRandR.
std::vector<Monitor> monitorsOf(_XDisplay* display);

}  // namespace morvane::platform::x11
