#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

struct wl_registry;
struct wl_surface;
struct wp_fractional_scale_manager_v1;
struct wp_fractional_scale_v1;
struct wp_viewport;
struct wp_viewporter;

namespace morvane::platform::wayland {

// The scale a compositor prefers for a surface where it offers wp_fractional_scale_v1 and
// wp_viewporter, which may be 1.5 where wl_output.scale can only say 2: the surface then shows
// a buffer of any size at its logical size, so that a buffer of exactly the device pixels it
// covers is shown one to one.
class FractionalScale {
 public:
  FractionalScale() = default;
  ~FractionalScale();
  FractionalScale(const FractionalScale&) = delete;
  FractionalScale& operator=(const FractionalScale&) = delete;

  // Binds the registry's global `name` if it is one of the two protocols' managers; whether it
  // was.
  bool bind(wl_registry* registry, std::uint32_t name, std::string_view interface);
  // With both offered, shows `surface` at `width` x `height` logical pixels whatever its
  // buffer's size, from its next commit on, and asks the compositor the scale it prefers for
  // it; `changed` runs in the dispatch each time the compositor says.
  void follow(wl_surface* surface, int width, int height, std::function<void()> changed);
  // The scale the compositor prefers for the surface, once it has said.
  std::optional<double> preferred() const;

 private:
  wp_viewporter* viewporter_ = nullptr;
  wp_fractional_scale_manager_v1* manager_ = nullptr;
  wp_viewport* viewport_ = nullptr;
  wp_fractional_scale_v1* scale_ = nullptr;
  // As preferred_scale gives it: 120ths, 0 until said.
  std::uint32_t preferred120ths_ = 0;
  std::function<void()> changed_;
};

}  // namespace morvane::platform::wayland
