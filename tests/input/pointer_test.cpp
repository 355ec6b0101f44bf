#include "input/pointer.h"

#include <gtest/gtest.h>

namespace morvane::input {
namespace {

using namespace motion_code;

struct PaceCase {
  const char* where;
  float x;
  float y;
  float k;
};

class SpeedMode : public testing::TestWithParam<PaceCase> {};

TEST_P(SpeedMode, PointerPositionSetsOnlyThePause) {
  MotionState state;
  state.n = running;
  state.l = 9;
  MotionState expected = state;
  expected.k = GetParam().k;
  Picture1_MouseMove(state, GetParam().x, GetParam().y);
  EXPECT_EQ(state, expected) << GetParam().where;
}

// Expected values are X x 30 x Y worked out to single precision independently.
INSTANTIATE_TEST_SUITE_P(
    Positions, SpeedMode,
    testing::Values(PaceCase{"TopLeft", 0.0f, 0.0f, 0.0f},
                    PaceCase{"BottomRight", 14.882802f, 29.84375f, 13324.7587890625f},
                    PaceCase{"Centre", 7.441401f, 14.921875f, 3331.189697265625f},
                    PaceCase{"LeftOfTheAreaButtonHeld", -1.0f, 10.0f, -300.0f},
                    PaceCase{"AboveAndLeft", -2.0f, -0.5f, 30.0f}),
    [](const testing::TestParamInfo<PaceCase>& param) { return param.param.where; });

TEST(ScrubMode, EachMoveStepsByItsVerticalDirection) {
  MotionState state;
  state.nm = 1;
  state.k = 123;
  struct Move {
    float x;
    float y;
    int n;
  };
  // Y grows downward: down or sideways steps forward, up steps back. The first
  // move compares with the 0 that yyy starts with.
  const Move moves[] = {{3, 5, stopOrStepForward},
                        {9, 5, stopOrStepForward},
                        {9, 4.5f, stopOrStepBack},
                        {1, 20, stopOrStepForward},
                        {1, 0, stopOrStepBack}};
  for (const Move& move : moves) {
    Picture1_MouseMove(state, move.x, move.y);
    EXPECT_EQ(state.n, move.n) << "move to y = " << move.y;
    EXPECT_EQ(state.yyy, move.y);
    EXPECT_EQ(state.k, 10000.0f);
  }
}

TEST(Click, SavesTogglesAndRestoresTheRunState) {
  MotionState state;
  state.n = running;
  state.m = 1;  // a backward run

  Picture1_Click(state);
  EXPECT_EQ(state.nm, 1);
  EXPECT_EQ(state.n1, running);
  EXPECT_EQ(state.m1, 1);
  EXPECT_EQ(state.mm1, 0);

  // Scrubbing stops the run; the step it causes clears both run flags.
  Picture1_MouseMove(state, 1, 2);
  state.n = stopped;
  state.m = 0;
  state.l = 17;

  Picture1_Click(state);
  EXPECT_EQ(state.nm, 0);
  EXPECT_EQ(state.n, running);
  EXPECT_EQ(state.m, 1);
  EXPECT_EQ(state.mm, 0);
  EXPECT_EQ(state.l, 17) << "the frame reached by scrubbing stays";
  EXPECT_EQ(state.k, 10000.0f) << "a click does not restore the pause";
}

TEST(Click, BeforeTheRunStartsSavesAStoppedState) {
  MotionState state;  // as during start-up: n is still 0
  Picture1_Click(state);
  state.n = running;  // the run begins while in scrub mode
  Picture1_Click(state);
  EXPECT_EQ(state.n, stopped);
  EXPECT_EQ(state.nm, 0);
}

}  // namespace
}  // namespace morvane::input
