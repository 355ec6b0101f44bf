#pragma once

namespace morvane {

inline constexpr int kFrameCount = 24;

// Commands and run states held in MotionState::n. Input handlers write a
// command; the next stepping pass carries it out and leaves a run state.
namespace motion_code {
inline constexpr int stopped = 0;
inline constexpr int running = 1;
inline constexpr int runBackward = -1;
inline constexpr int runForward = 3;
inline constexpr int stopOrStepBack = -2;
inline constexpr int stopOrStepForward = 2;
}  // namespace motion_code

// Everything that decides which frame comes next. Handlers only write these
// fields; `step` alone moves the frame.
struct MotionState {
  float k = 0;    // pause after each frame, in counts
  int l = 0;      // index of the current frame, 0..23
  int m = 0;      // 1 while a backward run started by the backward command is in progress
  int mm = 0;     // 1 while a forward run started by the forward command is in progress
  int n = 0;      // motion command or run state, one of motion_code
  int nm = 0;     // pointer mode: 0 speed mode, 1 scrub mode
  float yyy = 0;  // pointer Y at the previous pointer move in scrub mode
  int n1 = 0;     // n, mm and m as they were when scrub mode was entered
  int mm1 = 0;
  int m1 = 0;

  friend bool operator==(const MotionState&, const MotionState&) = default;
};

}  // namespace morvane
