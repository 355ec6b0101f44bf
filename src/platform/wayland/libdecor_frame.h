#pragma once

#include "platform/native_window.h"
#include "platform/wayland/window_frame.h"

struct libdecor;
struct libdecor_frame;
struct libdecor_configuration;
struct wl_display;
struct wl_surface;

namespace morvane::platform::wayland {

// A toplevel that libdecor decorates, for compositors that draw no
// decorations (GNOME's, weston): it draws the title bar and close button
// around the surface, and answers the compositor's pings.
class LibdecorFrame final : public WindowFrame {
 public:
  LibdecorFrame(wl_display* display, wl_surface* surface, const WindowLayout& layout);
  ~LibdecorFrame() override;
  LibdecorFrame(const LibdecorFrame&) = delete;
  LibdecorFrame& operator=(const LibdecorFrame&) = delete;

  bool configured() const override { return configured_; }
  bool closeRequested() const override { return closeRequested_; }
  std::optional<std::string> failure() const override { return failure_; }

 private:
  static void onConfigure(libdecor_frame* frame, libdecor_configuration* configuration, void* data);
  static void onClose(libdecor_frame* frame, void* data);
  static void onCommit(libdecor_frame* frame, void* data);

  wl_surface* surface_;
  int width_;
  int height_;
  libdecor* context_ = nullptr;
  libdecor_frame* frame_ = nullptr;
  bool configured_ = false;
  bool closeRequested_ = false;
  std::optional<std::string> failure_;
};

}  // namespace morvane::platform::wayland
