#pragma once

struct _XDisplay;

namespace morvane::platform::x11 {

// The display's scale as the desktop sets it for X programs: the Xft.dpi resource of the
// server's resource database (xrdb), which GTK and Qt programs read too, over the 96 dots per
// inch of scale 1. 1 where it is not set or not a number.
double displayScaleOf(_XDisplay* display);

}  // namespace morvane::platform::x11
