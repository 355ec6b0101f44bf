#pragma once

#include <span>

namespace morvane::platform::x11 {

// The program's icon at the sizes task bars and window switchers use (16, 32,
// 48 and 64 pixels), in the form the window's _NET_WM_ICON property takes:
// for each size its width and height, then its pixels row by row as ARGB with
// straight alpha, one to a long, as Xlib passes 32-bit property values.
// Made from assets/icons at build time by embed_window_icon.
std::span<const unsigned long> windowIcon();

}  // namespace morvane::platform::x11
