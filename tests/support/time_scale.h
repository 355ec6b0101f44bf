// How many times longer than usual the tests wait before giving up on what they wait for: the
// whole number in MORVANE_TEST_TIME_SCALE, 1 when it is unset. A machine that is emulated
// instruction by instruction (the 32-bit Windows program's tests in a virtual machine) runs
// everything many times slower, the program and the reader of its screen alike.
#pragma once

#include <chrono>
#include <cstdlib>

namespace morvane::testing {

inline std::chrono::milliseconds scaledTimeout(std::chrono::milliseconds timeout) {
  static const long scale = [] {
    const char* given = std::getenv("MORVANE_TEST_TIME_SCALE");
    const long value = given != nullptr ? std::strtol(given, nullptr, 10) : 1;
    return value > 1 ? value : 1;
  }();
  return timeout * scale;
}

}  // namespace morvane::testing
