/*
 * Keeps one record for each output added, filled in by its events. The record's address is the
 * listener's data, so the mode and scale events write straight into it while events are
 * dispatched, and the two queries read whatever has come in by then.
 */
#include "platform/wayland/outputs.h"

#include <wayland-client.h>

#include <algorithm>

namespace morvane::platform::wayland {
namespace {

void onGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                std::int32_t, const char*, const char*, std::int32_t) {}

void onMode(void* data, wl_output*, std::uint32_t flags, std::int32_t, std::int32_t,
            std::int32_t refresh) {
  // An output may list several modes; the others are passed over, and a later change of the
  // current one overwrites the rate.
  if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
    static_cast<Outputs::Output*>(data)->refreshMilliHertz = refresh;
  }
}

void onDone(void*, wl_output*) {}
void onScale(void* data, wl_output*, std::int32_t scale) {
  static_cast<Outputs::Output*>(data)->scale = std::max(scale, 1);
}

// Calls not set here stay null, which holds only because add binds at no more than kVersion, so
// events of later versions are not sent.
const wl_output_listener kListener = [] {
  wl_output_listener calls{};
  calls.geometry = onGeometry;
  calls.mode = onMode;
  calls.done = onDone;
  calls.scale = onScale;
  return calls;
}();

// The mode event is in version 1 already, the scale event came with 2.
constexpr std::uint32_t kVersion = 2;

}  // namespace

Outputs::~Outputs() {
  for (const auto& output : outputs_) {
    wl_output_destroy(output->output);
  }
}

void Outputs::add(wl_registry* registry, std::uint32_t name, std::uint32_t version) {
  auto output = std::make_unique<Output>(Output{name, nullptr});
  output->output = static_cast<wl_output*>(
      wl_registry_bind(registry, name, &wl_output_interface, std::min(version, kVersion)));
  // The record lives on the heap, so this pointer stays good when outputs_ grows or closes a gap.
  wl_output_add_listener(output->output, &kListener, output.get());
  outputs_.push_back(std::move(output));
}

void Outputs::remove(std::uint32_t name) {
  std::erase_if(outputs_, [name](const std::unique_ptr<Output>& output) {
    if (output->name != name) {
      return false;
    }
    wl_output_destroy(output->output);
    return true;
  });
}

std::optional<double> Outputs::refreshRateOf(const wl_output* output) const {
  const Output* chosen = nullptr;
  for (const auto& candidate : outputs_) {
    // The first output with a rate stands in until the asked one replaces it. With 60000 and
    // 144000 reported, asking for the second gives 144.0, and null gives 60.0.
    if (candidate->refreshMilliHertz > 0 && (chosen == nullptr || candidate->output == output)) {
      chosen = candidate.get();
    }
  }
  if (chosen == nullptr) {
    return std::nullopt;
  }
  return chosen->refreshMilliHertz / 1000.0;
}

int Outputs::scaleOf(const wl_output* output) const {
  int largest = 1;
  for (const auto& candidate : outputs_) {
    if (candidate->output == output) {
      return candidate->scale;
    }
    largest = std::max(largest, candidate->scale);
  }
  return largest;
}

}  // namespace morvane::platform::wayland
