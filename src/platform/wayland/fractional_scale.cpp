/*
 * Tracks the scale a compositor prefers for one surface. bind collects the two managers as the
 * registry announces them, and follow then uses both to create the surface's viewport and scale
 * object. The compositor's answer arrives later through the listener, which stores it for
 * preferred() and runs the caller's callback.
 */
#include "platform/wayland/fractional_scale.h"

#include <wayland-client.h>

#include <utility>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"

namespace morvane::platform::wayland {
namespace {

constexpr double kPreferredScaleDenominator = 120.0;

}  // namespace

FractionalScale::~FractionalScale() {
  if (scale_ != nullptr) {
    wp_fractional_scale_v1_destroy(scale_);
  }
  if (viewport_ != nullptr) {
    wp_viewport_destroy(viewport_);
  }
  if (manager_ != nullptr) {
    wp_fractional_scale_manager_v1_destroy(manager_);
  }
  if (viewporter_ != nullptr) {
    wp_viewporter_destroy(viewporter_);
  }
}

bool FractionalScale::bind(wl_registry* registry, std::uint32_t name, std::string_view interface) {
  // A second global of the same interface is not bound and yields false, so the pointer already
  // held is not overwritten and leaked.
  if (interface == wp_viewporter_interface.name && viewporter_ == nullptr) {
    viewporter_ =
        static_cast<wp_viewporter*>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
    return true;
  }
  if (interface == wp_fractional_scale_manager_v1_interface.name && manager_ == nullptr) {
    manager_ = static_cast<wp_fractional_scale_manager_v1*>(
        wl_registry_bind(registry, name, &wp_fractional_scale_manager_v1_interface, 1));
    return true;
  }
  return false;
}

void FractionalScale::follow(wl_surface* surface, int width, int height,
                             std::function<void()> changed) {
  // With only one of the two offered nothing is created, changed is dropped and preferred() stays
  // empty.
  if (viewporter_ == nullptr || manager_ == nullptr) {
    return;
  }
  changed_ = std::move(changed);
  viewport_ = wp_viewporter_get_viewport(viewporter_, surface);
  wp_viewport_set_destination(viewport_, width, height);
  scale_ = wp_fractional_scale_manager_v1_get_fractional_scale(manager_, surface);
  static const wp_fractional_scale_v1_listener listener = {
      [](void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
        auto& self = *static_cast<FractionalScale*>(data);
        // Stored before the callback runs, so a callback that reads preferred() gets the new
        // value.
        self.preferred120ths_ = scale;
        self.changed_();
      },
  };
  // The listener keeps this pointer, so the object must stay at its address while scale_ exists.
  wp_fractional_scale_v1_add_listener(scale_, &listener, this);
}

std::optional<double> FractionalScale::preferred() const {
  if (preferred120ths_ == 0) {
    return std::nullopt;
  }
  // The divisor is a double, so the fraction survives: 180 gives 1.5 and 120 gives 1.0.
  return preferred120ths_ / kPreferredScaleDenominator;
}

}  // namespace morvane::platform::wayland
