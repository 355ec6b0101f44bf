/*
 * Gives a surface its desktop window through xdg-shell: the constructor creates the protocol
 * objects and commits without a picture, and the static listeners then set the flags that callers
 * poll between event dispatches.
 */
#pragma once

#include "platform/native_window.h"
#include "platform/wayland/window_frame.h"

struct wl_surface;
struct xdg_wm_base;
struct xdg_surface;
struct xdg_toplevel;
struct zxdg_decoration_manager_v1;
struct zxdg_toplevel_decoration_v1;

namespace morvane::platform::wayland {

// An xdg-shell toplevel whose decorations the compositor draws
// (xdg-decoration, server side). Answers the compositor's pings.
class XdgFrame final : public WindowFrame {
 public:
  XdgFrame(wl_surface* surface, xdg_wm_base* shell, zxdg_decoration_manager_v1* decorations,
           const WindowLayout& layout);
  ~XdgFrame() override;
  // The listeners hold this object's address as their data, so it must not be copied elsewhere.
  XdgFrame(const XdgFrame&) = delete;
  XdgFrame& operator=(const XdgFrame&) = delete;

  bool configured() const override { return configured_; }
  bool closeRequested() const override { return closeRequested_; }
  std::optional<std::string> failure() const override { return std::nullopt; }

 private:
  static void onPing(void* frame, xdg_wm_base* shell, std::uint32_t serial);
  static void onConfigure(void* frame, xdg_surface* surface, std::uint32_t serial);
  static void onClose(void* frame, xdg_toplevel* toplevel);

  // Borrowed, like the shell; the destructor destroys only the three objects below, decoration
  // first and xdg_surface last, as the protocols require.
  wl_surface* surface_;
  xdg_wm_base* shell_;
  xdg_surface* xdgSurface_ = nullptr;
  xdg_toplevel* toplevel_ = nullptr;
  zxdg_toplevel_decoration_v1* decoration_ = nullptr;
  // Stays true after the first configure; later ones also commit the surface.
  bool configured_ = false;
  bool closeRequested_ = false;
};

}  // namespace morvane::platform::wayland
