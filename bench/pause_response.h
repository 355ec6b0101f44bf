// How fast the program serves the window system in the pause after a frame, while the rest of
// the pause goes on. Each measurement starts the program in its own Xvfb and acts in the
// five-second start-up pause, which follows frame 1 (shown one display refresh after frame 0).
#pragma once

#include <string>

#include "first_frame.h"
#include "support/frame_matcher.h"

namespace morvane::bench {

enum class PauseAction {
  // An override-redirect window is mapped over part of the program's window, then unmapped:
  // until the uncovered part shows frame 1 again.
  repaintUncoveredPart,
  // A _NET_WM_PING to the window: until the answer arrives on the root window.
  answerPing,
  // WM_DELETE_WINDOW to the window: until the program has exited with status 0.
  closeWindow,
  // The X server is killed: until the program has exited with status 1.
  noticeLostServer,
};

inline constexpr PauseAction kPauseActions[] = {PauseAction::repaintUncoveredPart,
                                                PauseAction::answerPing, PauseAction::closeWindow,
                                                PauseAction::noticeLostServer};

// The table's label for the action.
std::string describe(PauseAction action);

struct PauseResponse {
  double ms = 0;
  // False when the response came only once the pause had ended.
  bool duringThePause = false;
};

// Throws std::runtime_error when no response comes within 10 s, or the program exits with
// another status.
PauseResponse measurePauseResponse(PauseAction action, const Subject& program,
                                   const testing::FrameMatcher& matcher);

}  // namespace morvane::bench
