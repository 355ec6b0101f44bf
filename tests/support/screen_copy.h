// Reads a Wayland compositor's screen as a client of its own, through the screen copy protocol
// of wlroots' compositors: no program started for each read, so reads keep up with an animation
// on a loaded machine.
#pragma once

#include <string>

#include "support/rgb_image.h"
#include "support/x11_display.h"

struct wl_display;
struct wl_shm;
struct wl_output;
struct zwlr_screencopy_manager_v1;

namespace morvane::testing {

class ScreenCopy {
 public:
  // Connects to the compositor's socket at `socketPath`. Throws std::runtime_error if it cannot,
  // or the compositor offers no screen copies.
  explicit ScreenCopy(const std::string& socketPath);
  ~ScreenCopy();
  ScreenCopy(const ScreenCopy&) = delete;
  ScreenCopy& operator=(const ScreenCopy&) = delete;

  // The screen's pixels in `region` of the first output, without the pointer.
  RgbImage grab(const Region& region);

 private:
  wl_display* display_ = nullptr;
  wl_shm* shm_ = nullptr;
  wl_output* output_ = nullptr;
  zwlr_screencopy_manager_v1* manager_ = nullptr;
};

}  // namespace morvane::testing
