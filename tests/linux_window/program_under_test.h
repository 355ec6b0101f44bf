// The program the window tests run: this build's, or the command that MORVANE_TEST_PROGRAM names,
// such as the script by which a cross build runs its program under an emulator
// (morvane-emulated in that build's folder).
#pragma once

#include <cstdlib>
#include <string>

namespace morvane::testing {

inline std::string programUnderTest() {
  const char* given = std::getenv("MORVANE_TEST_PROGRAM");
  return given != nullptr && *given != '\0' ? given : MORVANE_EXECUTABLE;
}

}  // namespace morvane::testing
