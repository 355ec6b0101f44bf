/*
 * Drives step() on a bare MotionState, with no window or clock. A command is given by writing its
 * code over n, and step() has to turn it back into running or stopped while it moves the frame
 * number l. One test replays fixed scenarios and compares l after each pass; the other feeds in a
 * long random mix of commands and checks what must hold whatever came before.
 */
#include "core/step.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace morvane {
namespace {

using namespace motion_code;

// With n running, m = 1 marks a backward run and mm = 1 a forward run; both 0 is the start-up run,
// which also goes forward.
MotionState at(int l, int n, int m = 0, int mm = 0) {
  MotionState s;
  s.l = l;
  s.n = n;
  s.m = m;
  s.mm = mm;
  return s;
}

struct StepCase {
  // GoogleTest makes this part of the test's name, so it must be unique among the cases and hold
  // no spaces or punctuation.
  std::string name;
  MotionState start;
  int command;  // written into n before the first pass; `none` leaves n as it is
  std::vector<int> framesShown;
  int nAfter;
};
// Has to differ from every motion code, or that command would be skipped.
constexpr int none = 99;

class StepRule : public testing::TestWithParam<StepCase> {};

TEST_P(StepRule, ShowsFramesInOrder) {
  const StepCase& c = GetParam();
  MotionState s = c.start;
  if (c.command != none) {
    s.n = c.command;
  }
  std::vector<int> shown;
  for (std::size_t pass = 0; pass < c.framesShown.size(); ++pass) {
    step(s);
    shown.push_back(s.l);
  }
  EXPECT_EQ(shown, c.framesShown);
  EXPECT_EQ(s.n, c.nAfter);
}

// Passes 1 to 23 give their own number, then 24, 25 and 26 wrap to 0, 1 and 2.
std::vector<int> startUpRunFromZero() {
  std::vector<int> frames;
  for (int pass = 1; pass <= 26; ++pass) {
    frames.push_back(pass % kFrameCount);
  }
  return frames;
}

// A run command moves two frames on its first pass and one on later passes: from 5, forward gives
// 7, 8, 9. A step command moves one frame when stopped or in the start-up run, but only halts a
// run that has m or mm set, so 10 stays 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, StepRule,
    testing::Values(
        StepCase{"StartUpRunWrapsAfter23", at(0, running), none, startUpRunFromZero(), running},
        StepCase{"RunForwardWhileStoppedMovesTwoThenOne",
                 at(5, stopped),
                 runForward,
                 {7, 8, 9},
                 running},
        StepCase{
            "RunBackwardDuringStartUpRunWraps", at(0, running), runBackward, {22, 21, 20}, running},
        StepCase{"StepBackWhileStoppedWraps", at(0, stopped), stopOrStepBack, {23, 23}, stopped},
        StepCase{
            "StepForwardWhileStoppedWraps", at(23, stopped), stopOrStepForward, {0, 0}, stopped},
        StepCase{"StopForwardRunWithStepForward",
                 at(10, running, 0, 1),
                 stopOrStepForward,
                 {10, 10},
                 stopped},
        StepCase{
            "StopForwardRunWithStepBack", at(10, running, 0, 1), stopOrStepBack, {10, 10}, stopped},
        StepCase{"StopBackwardRunWithStepForward",
                 at(10, running, 1, 0),
                 stopOrStepForward,
                 {10, 10},
                 stopped},
        StepCase{"StopBackwardRunWithStepBack",
                 at(10, running, 1, 0),
                 stopOrStepBack,
                 {10, 10},
                 stopped},
        StepCase{"StepForwardDuringStartUpRunMovesOneMore",
                 at(4, running),
                 stopOrStepForward,
                 {5, 5},
                 stopped},
        StepCase{"StepBackDuringStartUpRunMovesOneBack",
                 at(4, running),
                 stopOrStepBack,
                 {3, 3},
                 stopped},
        StepCase{
            "RunForwardDuringBackwardRun", at(10, running, 1, 0), runForward, {12, 13}, running},
        StepCase{
            "RunBackwardDuringForwardRun", at(10, running, 0, 1), runBackward, {8, 7}, running},
        StepCase{"BackwardRunWrapsBelowZero", at(1, running, 1, 0), none, {0, 23, 22}, running},
        StepCase{"ForwardRunWrapsAbove23", at(22, running, 0, 1), none, {23, 0, 1}, running},
        StepCase{"StoppedNeverMoves", at(7, stopped), none, {7, 7, 7, 7}, stopped}),
    [](const testing::TestParamInfo<StepCase>& param) { return param.param.name; });

// The state carries over from pass to pass, so commands meet whatever earlier ones left. The fixed
// seed makes a failing pass repeatable with the same standard library.
TEST(StepRule, KeepsItsInvariantsOverRandomCommands) {
  constexpr int commands[] = {none, runBackward, runForward, stopOrStepBack, stopOrStepForward};
  std::mt19937 random(20261213);
  std::uniform_int_distribution<int> pick(0, 4);
  MotionState s = at(0, running);
  for (int pass = 0; pass < 20000; ++pass) {
    const int command = commands[pick(random)];
    if (command != none) {
      s.n = command;
    }
    const int before = s.l;
    step(s);
    ASSERT_GE(s.l, 0);
    ASSERT_LT(s.l, kFrameCount);
    ASSERT_FALSE(s.m == 1 && s.mm == 1) << "pass " << pass;
    ASSERT_TRUE(s.n == stopped || s.n == running) << "pass " << pass;
    // Distance forward around the ring; adding kFrameCount offsets a negative remainder. From 23
    // to 0 it is 1, and from 0 to 22 it is 22, which means two frames back.
    const int moved = ((s.l - before) % kFrameCount + kFrameCount) % kFrameCount;
    ASSERT_TRUE(moved <= 2 || moved >= kFrameCount - 2) << "a pass moves at most two frames";
  }
}

}  // namespace
}  // namespace morvane
