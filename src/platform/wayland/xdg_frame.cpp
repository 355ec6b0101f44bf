#include "platform/wayland/xdg_frame.h"

#include <wayland-client.h>

#include <string>

#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace morvane::platform::wayland {
namespace {

// The toplevel's own configure carries a size and states that a fixed-size
// window has no use for; the xdg_surface's configure that follows is the one
// to acknowledge.
void onToplevelConfigure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}
void onConfigureBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void onWmCapabilities(void*, xdg_toplevel*, wl_array*) {}

}  // namespace

void XdgFrame::onPing(void*, xdg_wm_base* shell, std::uint32_t serial) {
  xdg_wm_base_pong(shell, serial);
}

void XdgFrame::onConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
  auto& frame = *static_cast<XdgFrame*>(data);
  xdg_surface_ack_configure(surface, serial);
  // Once a picture is attached, the acknowledgement takes effect with a commit of the same one.
  if (frame.configured_) {
    wl_surface_commit(frame.surface_);
  }
  frame.configured_ = true;
}

void XdgFrame::onClose(void* data, xdg_toplevel*) {
  static_cast<XdgFrame*>(data)->closeRequested_ = true;
}

XdgFrame::XdgFrame(wl_surface* surface, xdg_wm_base* shell, zxdg_decoration_manager_v1* decorations,
                   const WindowLayout& layout)
    : surface_(surface), shell_(shell) {
  static const xdg_wm_base_listener shellListener = {onPing};
  static const xdg_surface_listener surfaceListener = {onConfigure};
  static const xdg_toplevel_listener toplevelListener = {onToplevelConfigure, onClose,
                                                         onConfigureBounds, onWmCapabilities};
  xdg_wm_base_add_listener(shell_, &shellListener, this);
  xdgSurface_ = xdg_wm_base_get_xdg_surface(shell_, surface_);
  xdg_surface_add_listener(xdgSurface_, &surfaceListener, this);
  toplevel_ = xdg_surface_get_toplevel(xdgSurface_);
  xdg_toplevel_add_listener(toplevel_, &toplevelListener, this);
  const std::string title(layout.caption);
  xdg_toplevel_set_title(toplevel_, title.c_str());
  xdg_toplevel_set_app_id(toplevel_, "morvane");
  // Equal sizes fix the window's size; tiling compositors float such a window.
  xdg_toplevel_set_min_size(toplevel_, layout.clientWidth, layout.clientHeight);
  xdg_toplevel_set_max_size(toplevel_, layout.clientWidth, layout.clientHeight);
  decoration_ = zxdg_decoration_manager_v1_get_toplevel_decoration(decorations, toplevel_);
  zxdg_toplevel_decoration_v1_set_mode(decoration_, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
  // The first commit carries no picture: the compositor answers it with the first configure.
  wl_surface_commit(surface_);
}

XdgFrame::~XdgFrame() {
  zxdg_toplevel_decoration_v1_destroy(decoration_);
  xdg_toplevel_destroy(toplevel_);
  xdg_surface_destroy(xdgSurface_);
}

}  // namespace morvane::platform::wayland
