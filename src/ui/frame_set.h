#pragma once

#include <span>

#include "core/motion_state.h"
#include "platform/window.h"

namespace morvane::ui {

// The 24 frame pictures built into the program image, frame 0 first: the
// holder of frame i is entry i. They stay encoded until shown.
std::span<const platform::EncodedPicture, kFrameCount> embeddedFrames();

}  // namespace morvane::ui
