#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct wl_output;
struct wl_registry;

namespace morvane::platform::wayland {

// What the window needs of each output: the refresh rate of the current mode it reports, and
// its scale, the device pixels it gives a logical pixel.
class Outputs {
 public:
  Outputs() = default;
  ~Outputs();
  Outputs(const Outputs&) = delete;
  Outputs& operator=(const Outputs&) = delete;

  // Binds the registry's wl_output global `name`.
  void add(wl_registry* registry, std::uint32_t name, std::uint32_t version);
  // Forgets it when it goes away.
  void remove(std::uint32_t name);

  // The rate of `output` in hertz; of any output the compositor reported
  // when `output` is null or unknown; nullopt when none reported one.
  std::optional<double> refreshRateOf(const wl_output* output) const;
  // The scale of `output`; when it is null or unknown, the largest of all, the one a new window
  // most likely needs to be sharp: the surface tells which output it is on only once it shows.
  int scaleOf(const wl_output* output) const;

  struct Output {
    std::uint32_t name;
    wl_output* output;
    // As wl_output.mode gives it: millihertz, 0 until reported.
    std::int32_t refreshMilliHertz = 0;
    std::int32_t scale = 1;
  };

 private:
  std::vector<std::unique_ptr<Output>> outputs_;
};

}  // namespace morvane::platform::wayland
