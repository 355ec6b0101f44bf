// Long random input for the property test: key characters over every 16-bit
// code, pointer moves inside, on the edges of and far outside the picture,
// clicks and double-clicks, in passes from empty to flooded. A seed replays it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "input_space/input_sequence_run.h"

namespace morvane::input_space {

class RandomInput final : public InputSource {
 public:
  explicit RandomInput(std::uint64_t seed) : random_(seed) {}

  // Runs out after `events` more events, at the end of the pass that reaches them.
  void allowEvents(long events) { eventsLeft_ = events; }

  bool nextPass(std::vector<PendingInput>& events) override;

 private:
  int uniform(int low, int high);
  bool oneIn(int n);
  template <std::size_t N>
  int anyOf(const std::array<int, N>& values) {
    return values[static_cast<std::size_t>(uniform(0, static_cast<int>(N) - 1))];
  }
  PendingInput event();
  std::uint16_t characterCode();
  PendingInput pointerMove();

  std::mt19937_64 random_;
  long eventsLeft_ = 0;
};

}  // namespace morvane::input_space
