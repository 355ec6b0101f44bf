// What a Wayland client's window said to the compositor and heard back, read from the lines
// libwayland prints to the client's stderr under WAYLAND_DEBUG=client. Each line carries the
// moment the client sent or took that message, so what is read here is the same however late or
// seldom the test reads the log.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace morvane::testing {

struct WindowSurfaceLog {
  // Milliseconds on the client's clock (libwayland's, the real-time clock).
  using Time = std::chrono::duration<double, std::milli>;
  struct RefreshRate {
    Time from;
    // The current mode's, as the client had last been told it; 0 if it had not been.
    int milliHertz;
  };

  // Each buffer attached to the window's surface: a picture put on it.
  std::vector<Time> pictures;
  // Each frame callback of the window's surface answered: a picture the compositor has shown.
  std::vector<Time> picturesShown;
  // The refresh rate of the output the surface is on, from each time the surface enters an
  // output and each time the output it is on reports a new current mode.
  std::vector<RefreshRate> refreshRates;
  // Each pointer event that says where the pointer is: enter and motion.
  std::vector<Time> pointerMoves;
};

// The log of the window's surface, the one the client made its xdg_surface of, in `said`.
WindowSurfaceLog readWindowSurfaceLog(const std::string& said);

}  // namespace morvane::testing
