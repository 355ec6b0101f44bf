/*
 * Checks how one typed character changes the motion state. Command characters write a code into n
 * and other characters leave it alone, both returning carryOn; Escape returns quit. Whole states
 * are compared, so a stray write to another compared field fails too.
 */
#include "input/keyboard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace morvane::input {
namespace {

using namespace motion_code;

// Must differ from the command codes, or an ignored key could not be told from one that wrote a
// command.
constexpr int kUntouched = 7;

struct KeyCase {
  std::uint16_t code;
  int nAfter;
};

class KeyPress : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyPress, WritesTheCommandOfItsCharacter) {
  MotionState state;
  state.n = kUntouched;
  MotionState expected = state;
  expected.n = GetParam().nAfter;
  EXPECT_EQ(Picture1_KeyPress(state, GetParam().code), KeyPressResult::carryOn);
  EXPECT_EQ(state, expected) << "character " << GetParam().code;
}

INSTANTIATE_TEST_SUITE_P(
    Characters, KeyPress,
    testing::Values(KeyCase{'-', runBackward}, KeyCase{'+', runForward}, KeyCase{',', runForward},
                    KeyCase{'/', stopOrStepBack}, KeyCase{'*', stopOrStepForward},
                    KeyCase{' ', stopOrStepForward}, KeyCase{'.', stopOrStepForward},
                    KeyCase{'a', kUntouched}, KeyCase{'A', kUntouched}, KeyCase{'0', kUntouched},
                    KeyCase{'=', kUntouched}, KeyCase{'_', kUntouched}, KeyCase{13, kUntouched},
                    KeyCase{0, kUntouched}, KeyCase{0x2212 /* minus sign */, kUntouched},
                    KeyCase{0xFFFF, kUntouched}),
    [](const testing::TestParamInfo<KeyCase>& param) {
      // Test names allow no punctuation, so the code is spelled in hex: ',' becomes U002C, which
      // fits the 8 bytes with its terminator.
      char name[8];
      std::snprintf(name, sizeof name, "U%04X", param.param.code);
      return std::string(name);
    });

TEST(KeyPress, EscapeQuitsAndChangesNothing) {
  MotionState state;
  state.n = running;
  const MotionState before = state;
  EXPECT_EQ(Picture1_KeyPress(state, 27), KeyPressResult::quit);
  EXPECT_EQ(state, before);
}

// A later command overwrites n, but a character without a command, such as 'x', does not cancel
// the one waiting there.
TEST(KeyPress, LastCommandOfOnePassWins) {
  MotionState state;
  (void)Picture1_KeyPress(state, '-');
  (void)Picture1_KeyPress(state, '+');
  EXPECT_EQ(state.n, runForward);
  (void)Picture1_KeyPress(state, 'x');
  EXPECT_EQ(state.n, runForward);
}

}  // namespace
}  // namespace morvane::input
