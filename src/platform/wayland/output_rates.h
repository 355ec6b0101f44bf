#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct wl_output;
struct wl_registry;

namespace morvane::platform::wayland {

// The refresh rate of each output, from the current mode it reports.
class OutputRates {
 public:
  OutputRates() = default;
  ~OutputRates();
  OutputRates(const OutputRates&) = delete;
  OutputRates& operator=(const OutputRates&) = delete;

  // Binds the registry's wl_output global `name`.
  void add(wl_registry* registry, std::uint32_t name, std::uint32_t version);
  // Forgets it when it goes away.
  void remove(std::uint32_t name);

  // The rate of `output` in hertz; of any output the compositor reported
  // when `output` is null or unknown; nullopt when none reported one.
  std::optional<double> refreshRateOf(const wl_output* output) const;

  struct Output {
    std::uint32_t name;
    wl_output* output;
    // As wl_output.mode gives it: millihertz, 0 until reported.
    std::int32_t refreshMilliHertz = 0;
  };

 private:
  std::vector<std::unique_ptr<Output>> outputs_;
};

}  // namespace morvane::platform::wayland
